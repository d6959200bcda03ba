#pragma once

#include <QSqlDatabase>
#include <QString>

// Which workstation alerts a new record: the one named by the DstComputer of the record's
// receiving line, or every workstation when the line names none.
namespace AlertTarget {

enum class Result
{
    NoRecord,      // the record or its line was not found: nobody alerts
    OtherComputer, // the line names another workstation
    ThisComputer,  // the line names this workstation or none
};

// Names compared ignoring case; a name that is empty after trimming means every computer.
bool IsThisComputer(const QString& dstComputer, const QString& localComputer);

// Looks the record's line up. A database that cannot answer counts as ThisComputer: a call must
// rather sound twice than not at all.
Result Find(const QSqlDatabase& db, const QString& table, qint64 key, const QString& localComputer);

} // namespace AlertTarget
