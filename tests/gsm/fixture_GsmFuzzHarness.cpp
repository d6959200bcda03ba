/*
 * Turns arbitrary bytes into a GSM session. The first eight bytes are a plan, and the rest is
 * modem output fed chunk by chunk to a GsmFeed that starts on the initialisation queue.
 * checkNormalisation runs once on the whole data first. After each chunk, the checks look at the
 * received text, the queue, and the messages and deletions that this chunk produced. They then
 * check how GsmSmsParts, whose state lasts the whole run, joins those messages. The first
 * non-empty description stops the loop and is returned.
 */
#include "fixture_GsmFuzzHarness.h"

#include "GsmSmsParts.h"
#include "NormalizeLineBreaks.h"
#include "fixture_GsmFeed.h"

#include <QRegularExpression>

namespace {
// Plan bytes are reused in turn: step 8 reads plan[0] again.
constexpr int PlanLength = 8;

QString checkRxText(const QString& rxText)
{
    // The received text must stay within MaxRxTextLength and stay normalised: no '\n', no leading
    // '\r' and no empty line.
    if (rxText.size() > GsmDialogue::MaxRxTextLength)
        return QStringLiteral("received text beyond its bound: %1").arg(rxText.size());
    if (rxText.contains(u'\n') || rxText.startsWith(u'\r') || rxText.contains(u"\r\r"))
        return QStringLiteral("received text not normalised");
    return {};
}

QString checkQueue(const GsmFeed& feed)
{
    // -1 means idle; any other value must index an existing command.
    if (feed.commandIndex < -1 || feed.commandIndex >= feed.commands.size())
        return QStringLiteral("queue position %1 outside its %2 commands")
            .arg(feed.commandIndex)
            .arg(feed.commands.size());
    for (const GsmCommand& command : feed.commands) {
        if (command.Command.size() > GsmCommands::MaxCommandLength)
            return QStringLiteral("command too long: ") + command.Command;
    }
    return {};
}

QString checkMessages(const QList<GsmSms>& messages, const QList<GsmCommand>& appended)
{
    // Only one to five digits make a deletable index, so "123456" and "X1" must come out not
    // deletable.
    static const QRegularExpression simIndex(QStringLiteral("^[0-9]{1,5}$"));
    qsizetype deletions = 0;
    for (const GsmSms& sms : messages) {
        if (sms.header.size() > GsmSmsListing::MaxLineLength ||
            sms.text.size() > GsmSmsListing::MaxLineLength)
            return QStringLiteral("listed line beyond its bound");
        if (sms.deletable != simIndex.match(sms.index).hasMatch())
            return QStringLiteral("deletable index wrong: ") + sms.index;
        if (sms.readable && !sms.deletable)
            return QStringLiteral("readable message that cannot be deleted");
        deletions += sms.deletable ? 1 : 0;
    }
    // Each deletable message needs a deletion appended in the same chunk. Having more appended
    // commands than deletable messages is allowed, because hang-ups are appended there too.
    if (deletions > appended.size() || messages.size() > GsmSmsListing::MaxMessages)
        return QStringLiteral("deletions do not match the messages");
    return {};
}

// Joining the parts of concatenated SMS loses no SIM place: each readable message's place is
// either handed out (whole or in a joined message) or held back to wait for the other parts.
QString checkParts(GsmSmsParts& parts, const QList<GsmSms>& messages, qint64 nowMs)
{
    QStringList withheld;
    // withheld receives the indexes of parts held back to wait for their other parts.
    const QList<GsmSms> joined = parts.assemble(messages, nowMs, withheld);
    QStringList out = withheld;
    for (const GsmSms& sms : joined) {
        // A joined message can carry the SIM indexes of several parts.
        out += sms.indexes;
        if (sms.part)
            return QStringLiteral("a part handed out unjoined");
    }
    for (const GsmSms& sms : messages) {
        // Every index of every message in this chunk must have gone out or been withheld.
        for (const QString& index : sms.indexes) {
            if (!out.contains(index))
                return QStringLiteral("SIM place lost when joining parts: ") + index;
        }
    }
    return {};
}

// Normalising a text grown in two pieces gives what normalising it whole gives.
QString checkNormalisation(const QByteArray& input, qsizetype cut)
{
    // fromLatin1 maps each byte to one character, so any input gives a text and the cut lines up
    // with a byte position.
    const QString text = QString::fromLatin1(input);
    QString grown = NormalizeLineBreaks(QStringView(text).left(cut));
    AppendNormalized(grown, QStringView(text).mid(cut));
    return grown == NormalizeLineBreaks(text) ? QString()
                                              : QStringLiteral("normalisation differs when grown");
}
} // namespace

QString RunGsmFuzzInput(const QByteArray& input)
{
    // Inputs shorter than eight bytes are padded. A pad byte of 0x07 gives chunks of 7 + 1 = 8
    // bytes, with neither the 0x20 nor the 0x40 bit set.
    const QByteArray plan = input.left(PlanLength).leftJustified(PlanLength, '\x07');
    const QByteArray data = input.mid(PlanLength);
    // The cut lies in 0..data.size(): a plan byte of 200 with 50 data bytes cuts at 200 % 51 = 47.
    QString failure = checkNormalisation(data, uchar(plan[0]) % (data.size() + 1));
    // A PIN is given, so a "SIM PIN" answer in the data can complete the PIN command.
    GsmFeed feed(GsmCommands::initialisation(), 0, QStringLiteral("1234"));
    GsmSmsParts parts;
    qsizetype offset = 0;
    for (int step = 0; failure.isEmpty() && offset < data.size(); ++step) {
        const uchar control = uchar(plan[step % PlanLength]);
        // Bit 0x20 acts like a periodic query: the received text is emptied and the query commands
        // are appended, and an idle queue restarts at index 0.
        if (control & 0x20) {
            feed.dialogue.clearRxText();
            feed.commands.append(GsmCommands::periodicQuery());
            if (feed.commandIndex < 0)
                feed.commandIndex = 0;
        }
        // Bit 0x40 marks the current command as sent, so the text that follows can answer it.
        if (control & 0x40)
            feed.send();
        // The low five bits give 1 to 32 bytes; the last chunk may be shorter, because mid() stops
        // at the end.
        const qsizetype size = (control & 0x1f) + 1;
        // Sizes are taken before feeding, so the checks see only what this chunk added.
        const qsizetype messagesBefore = feed.messages.size();
        const qsizetype appendedBefore = feed.appended.size();
        feed.feed(data.mid(offset, size));
        offset += size;
        failure = checkRxText(feed.dialogue.rxText());
        if (failure.isEmpty())
            failure = checkQueue(feed);
        // The parts clock gives step * WaitMs / 2, so a part that is still waiting is past WaitMs
        // two steps later and must then be handed out.
        if (failure.isEmpty())
            failure =
                checkMessages(feed.messages.mid(messagesBefore), feed.appended.mid(appendedBefore));
        // Ten minutes pass with every step, so waiting parts go out too.
        if (failure.isEmpty())
            failure = checkParts(parts, feed.messages.mid(messagesBefore),
                                 step * GsmSmsParts::WaitMs / 2);
    }
    // Empty when every check held through the last chunk.
    return failure;
}
