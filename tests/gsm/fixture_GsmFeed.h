#pragma once

#include "GsmDialogue.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// A GSM line without a port: a dialogue and its command queue, fed chunk by chunk, with what
// the reactions asked for collected. The queue advances as a line's queue does; the answer to
// a command is awaited only once it was sent.
struct GsmFeed
{
    explicit GsmFeed(QList<GsmCommand> queue = {}, int startIndex = 0, QString pin = {});

    // The current command once it was sent; none while idle or while it waits to be sent.
    std::optional<GsmCommand> currentCommand() const;
    void send() // the current command went out
    {
        currentSent = true;
        dialogue.commandSent();
    }
    // Returns true when the next command is due.
    bool feed(const QByteArray& chunk);
    void feedAll(const QList<QByteArray>& chunks);

    GsmDialogue dialogue;
    QList<GsmCommand> commands;
    int commandIndex = -1;
    // The starting command counts as sent; a command that became due is not, until send().
    bool currentSent = true;

    QList<GsmSms> messages; // in the order the reactions handed them out
    QStringList callers;
    QList<GsmCommand> appended; // appended commands and "ATH" for every hang-up
    QStringList refusals;
    int rings = 0;
    int answers = 0;
    bool alive = false;
    bool registered = false;     // some registration query was answered "registered"
    std::optional<bool> simFull; // as the last reaction that said anything about it
};

// The chunks of data cut at the given positions (ascending, inside the data).
QList<QByteArray> SplitAt(const QByteArray& data, const QList<qsizetype>& positions);

// "index|sender|text|yyyy-MM-dd hh:mm:ss" (time "-" when none) or "bad|header" for an unreadable
// message, with "|kept" when it cannot be deleted.
QString DescribeSms(const GsmSms& sms);
QStringList DescribeAll(const QList<GsmSms>& messages);
QStringList CommandTexts(const QList<GsmCommand>& commands);
