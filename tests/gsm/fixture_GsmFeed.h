#pragma once

#include "GsmDialogue.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// A GSM line without a port: a dialogue and its command queue, fed chunk by chunk, with what
// the reactions asked for collected. The queue advances as a line's queue does.
struct GsmFeed
{
    explicit GsmFeed(QList<GsmCommand> queue = {}, int startIndex = 0, QString pin = {});

    std::optional<QString> awaitedAnswer() const;
    // Returns true when the next command is due.
    bool feed(const QByteArray& chunk);
    void feedAll(const QList<QByteArray>& chunks);

    GsmDialogue dialogue;
    QList<GsmCommand> commands;
    int commandIndex = -1;

    QList<GsmSms> messages; // in the order the reactions handed them out
    QStringList callers;
    QList<GsmCommand> appended;
    int rings = 0;
    int answers = 0;
    bool alive = false;
};

// The chunks of data cut at the given positions (ascending, inside the data).
QList<QByteArray> SplitAt(const QByteArray& data, const QList<qsizetype>& positions);

// "index|sender|text|yyyy-MM-dd hh:mm:ss" (time "-" when none) or "bad|header" for an unreadable
// message, with "|kept" when it cannot be deleted.
QString DescribeSms(const GsmSms& sms);
QStringList DescribeAll(const QList<GsmSms>& messages);
QStringList CommandTexts(const QList<GsmCommand>& commands);
