#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The request lines that workstations exchange in singlecast datagrams: one NAME=VALUE per line,
// lines with an empty value left out.
namespace UdpRequest {

// Values of UDPREQUEST.
inline const QString Refresh = QStringLiteral("REFRESH");
inline const QString AfterScroll = QStringLiteral("AFTERSCROLL");

// UDPREQUEST=REFRESH, SRCCOMPUTER, DATASET, TABLENAME, KEY and NEWRECORD=1 when new.
QString BuildRefresh(const QString& srcComputer, const QString& dataSetName,
                     const QString& tableName, bool newRecord, qint64 key);

// A REFRESH of the open call with ESCALATION=count: the count-th time the call has been open
// for the escalation interval. taker (an IdUser) marks the alarm of a call that user has taken
// but not moved on (TAKER=taker). A workstation of an earlier version drops the request whole.
QString BuildEscalation(const QString& srcComputer, qint64 idVolani, int count, int taker = 0);

// The line COPYFOLLOWS=1 marks the copy of a REFRESH sent at once, while the same request
// without it goes out again a few seconds later for workstations of earlier versions, which drop
// the marked copy whole. A workstation that gets both handles the request once.
inline const QString CopyFollowsLine = QStringLiteral("COPYFOLLOWS=1");
QString WithCopyFollows(const QString& request);
// The request lines without the COPYFOLLOWS line.
QStringList WithoutCopyFollows(const QStringList& request);

// UDPREQUEST=AFTERSCROLL, DATASET.
QString BuildAfterScroll(const QString& dataSetName);

// The lines of a well-formed REFRESH or AFTERSCROLL request; nothing for anything else, so that
// presence payloads and forged or damaged requests go no further. A REFRESH carries a decimal
// KEY; its TABLENAME, when present, is Volani, Services, Errors or LiftSilence (any case);
// NEWRECORD is "1" and only with a TABLENAME; ESCALATION is a count from 1, only for a call
// that is not new, and TAKER an IdUser only beside it; COPYFOLLOWS is "1". An AFTERSCROLL names a
// DATASET and nothing of a row.
std::optional<QStringList> Parse(const QString& text);

// The value of the line NAME=..., empty when there is none (as a string list's Values[]).
QString Value(const QStringList& lines, const QString& name);

} // namespace UdpRequest
