/*
 * Drives a GsmDialogue without a serial port. Each chunk goes to the dialogue's receive() together
 * with the current command, but only once that command was sent. Every field of the returned
 * reaction is then folded into the GsmFeed counters and lists before the reaction moves the queue.
 * commands, commandIndex and currentSent are the queue state that applyTo changes. After feed()
 * returns true, send() must be called before the next command's answer is awaited. The free
 * helpers turn chunks and parsed messages into plain text for comparison.
 */
#include "fixture_GsmFeed.h"

#include "DayNumber.h"

// An empty queue starts idle at -1 whatever startIndex says; otherwise startIndex is taken
// unchecked, and currentSent keeps its default true, so that command counts as already sent.
GsmFeed::GsmFeed(QList<GsmCommand> queue, int startIndex, QString pin)
    : dialogue(QStringLiteral("GSM1"), std::move(pin)), commands(std::move(queue)),
      commandIndex(commands.isEmpty() ? -1 : startIndex)
{
}

std::optional<GsmCommand> GsmFeed::currentCommand() const
{
    // Gives nothing while the current command waits to be sent or the index is outside the queue,
    // so the dialogue then sees incoming text as answering no command.
    if (!currentSent || commandIndex < 0 || commandIndex >= commands.size())
        return std::nullopt;
    return commands[commandIndex];
}

bool GsmFeed::feed(const QByteArray& chunk)
{
    const GsmReaction reaction = dialogue.receive(chunk, currentCommand());
    // A bool per reaction, so rings grows by at most one per feed() call.
    rings += reaction.ringing ? 1 : 0;
    // alive and registered only latch on: a later reaction saying false never clears them.
    alive = alive || reaction.alive;
    registered = registered || reaction.registered;
    // Only a reaction that says something overwrites simFull; one that says nothing keeps the last
    // value.
    if (reaction.simFull)
        simFull = reaction.simFull;
    answers += reaction.answered ? 1 : 0;
    if (reaction.caller)
        callers.append(*reaction.caller);
    messages.append(reaction.messages);
    // Recorded only for the tests; the queue itself changes in applyTo below.
    appended.append(reaction.commandsToAppend);
    if (reaction.hangUp)
        appended.append(reaction.hangUpCommand);
    if (reaction.refusal)
        refusals.append(*reaction.refusal);
    const bool due = reaction.applyTo(commands, commandIndex, currentSent);
    // A newly due command has not gone out, so its answer is not awaited until send() sets
    // currentSent again.
    if (due)
        currentSent = false;
    return due;
}

void GsmFeed::feedAll(const QList<QByteArray>& chunks)
{
    // send() is never called here, so once a command becomes due, later chunks are received with
    // no current command.
    for (const QByteArray& chunk : chunks)
        feed(chunk);
}

// Cuts into consecutive pieces: "ABCDE" with positions {1,3} gives "A", "BC", "DE". Empty pieces,
// from position 0 or a repeated position, are dropped, so the dialogue never gets an empty chunk.
QList<QByteArray> SplitAt(const QByteArray& data, const QList<qsizetype>& positions)
{
    QList<QByteArray> chunks;
    qsizetype start = 0;
    for (const qsizetype position : positions) {
        chunks.append(data.mid(start, position - start));
        start = position;
    }
    chunks.append(data.mid(start));
    chunks.removeIf([](const QByteArray& chunk) { return chunk.isEmpty(); });
    return chunks;
}

QString DescribeSms(const GsmSms& sms)
{
    if (!sms.readable)
        return QStringLiteral("bad|") + sms.header +
               (sms.deletable ? QString() : QStringLiteral("|kept"));
    // A time of 0 means none and prints "-".
    const QString time =
        sms.time == 0
            ? QStringLiteral("-")
            : DayNumber::toDateTime(sms.time).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return QStringList{sms.index, sms.sender, sms.text, time}.join(u'|');
}

QStringList DescribeAll(const QList<GsmSms>& messages)
{
    QStringList descriptions;
    for (const GsmSms& sms : messages)
        descriptions.append(DescribeSms(sms));
    return descriptions;
}

QStringList CommandTexts(const QList<GsmCommand>& commands)
{
    QStringList texts;
    for (const GsmCommand& command : commands)
        texts.append(command.Command);
    return texts;
}
