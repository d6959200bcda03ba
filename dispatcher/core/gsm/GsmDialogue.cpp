#include "GsmDialogue.h"

#include "GsmRegistration.h"
#include "GsmResultCodes.h"
#include "NormalizeLineBreaks.h"

#include <algorithm>

namespace {
const QString clipStart = QStringLiteral("+CLIP: \"");
const QString memoryFull = QStringLiteral("+CMS ERROR: 322");

// "+CPMS: <used>,<total>,…" (the answer of the set command) or "+CPMS: "<mem>",<used>,<total>,…"
// (of the query): whether the first store is full; none for another line.
std::optional<bool> storageFull(QStringView line)
{
    if (!line.startsWith(u"+CPMS:", Qt::CaseInsensitive))
        return std::nullopt;
    QList<int> numbers;
    for (const QStringView field : line.mid(6).split(u',')) {
        bool number = false;
        const int value = field.trimmed().toInt(&number);
        if (number)
            numbers.append(value);
        else if (!numbers.isEmpty())
            break;
        if (numbers.size() == 2)
            return numbers[1] > 0 && numbers[0] >= numbers[1];
    }
    return std::nullopt;
}

// Start of the line that contains position, in a text whose lines end with CR.
qsizetype lineStart(const QString& text, qsizetype position)
{
    return position > 0 ? text.lastIndexOf(u'\r', position - 1) + 1 : 0;
}

// A complete line reading "RING", in a text whose lines end with CR.
bool hasRingLine(QStringView text)
{
    const QList<QStringView> lines = text.split(u'\r');
    return std::any_of(lines.begin(), lines.end() - 1, [](QStringView line) {
        return line.compare(u"RING", Qt::CaseInsensitive) == 0;
    });
}

// The last line that has its line end, without it; empty when there is none.
QString lastCompleteLine(const QString& text)
{
    if (!text.endsWith(u'\r'))
        return {};
    return text.sliced(lineStart(text, text.size() - 1)).chopped(1);
}
} // namespace

GsmDialogue::GsmDialogue(QString modemName, QString pin)
    : m_modemName(std::move(modemName)), m_pin(std::move(pin))
{
}

GsmReaction GsmDialogue::receive(const QByteArray& chunk, const std::optional<GsmCommand>& current)
{
    GsmReaction reaction;
    if (chunk.isEmpty())
        return reaction;
    const QString text = m_decoder.decode(chunk);
    appendToRxText(text);
    m_listing.feed(text);
    reaction.receiveEvent = QStringLiteral("  Receive [") + m_modemName + QStringLiteral("] (") +
                            QString::number(chunk.size()) + QStringLiteral("): ") + text +
                            QStringLiteral(" = ") + m_rxText;

    if (hasRingLine(m_rxText)) {
        reaction.ringing = true;
        reaction.alive = true;
    } else if (GsmRegistration::anyLineRegistered(m_rxText)) {
        reaction.alive = true;
    }
    handleClip(reaction);
    if (current)
        handleAnswer(reaction, *current);
    return reaction;
}

void GsmDialogue::clearRxText()
{
    m_rxText.clear();
    m_skipRestOfLine = false;
    m_listing.discardAll();
}

void GsmDialogue::commandSent()
{
    m_rxText.remove(0, m_rxText.lastIndexOf(u'\r') + 1);
    m_listing.reset();
}

void GsmDialogue::appendToRxText(QStringView text)
{
    if (m_skipRestOfLine) {
        const auto lineEnd = std::find_if(text.begin(), text.end(),
                                          [](QChar c) { return c == u'\r' || c == u'\n'; });
        if (lineEnd == text.end())
            return;
        m_skipRestOfLine = false;
        text = text.sliced(lineEnd - text.begin());
    }
    AppendNormalized(m_rxText, text);
    boundRxText();
}

void GsmDialogue::boundRxText()
{
    const qsizetype excess = m_rxText.size() - MaxRxTextLength;
    if (excess <= 0)
        return;
    const qsizetype lineEnd = m_rxText.indexOf(u'\r', excess - 1);
    m_rxText.remove(0, lineEnd >= 0 ? lineEnd + 1 : excess);
}

// One ringing call per chunk: a second CLIP already received with it is consumed unreported.
void GsmDialogue::handleClip(GsmReaction& reaction)
{
    std::optional<QString> number = takeClip();
    if (!number)
        return;
    while (takeClip()) {
    }
    reaction.alive = true;
    reaction.caller = number->toUpper();
    reaction.hangUp = true;
    removeRingLines();
}

// The number of the first CLIP whose closing quote has arrived, removing its line from RxText.
std::optional<QString> GsmDialogue::takeClip()
{
    const qsizetype start = m_rxText.indexOf(clipStart, 0, Qt::CaseInsensitive);
    if (start < 0)
        return std::nullopt;
    const qsizetype numberStart = start + clipStart.size();
    const qsizetype numberEnd = m_rxText.indexOf(u'"', numberStart);
    if (numberEnd < 0)
        return std::nullopt;
    const QString number = m_rxText.mid(numberStart, numberEnd - numberStart);
    const qsizetype from = lineStart(m_rxText, start);
    const qsizetype lineEnd = m_rxText.indexOf(u'\r', numberEnd);
    if (lineEnd < 0) {
        m_rxText.truncate(from);
        m_skipRestOfLine = true;
    } else {
        m_rxText.remove(from, lineEnd + 1 - from);
    }
    return number;
}

// Only complete lines: the part after the last CR may still grow into something else.
void GsmDialogue::removeRingLines()
{
    QStringList lines = m_rxText.split(u'\r');
    const QString unfinished = lines.takeLast();
    lines.removeIf(
        [](const QString& line) { return line.compare(u"RING", Qt::CaseInsensitive) == 0; });
    lines.append(unfinished);
    m_rxText = lines.join(u'\r');
}

void GsmDialogue::handleAnswer(GsmReaction& reaction, const GsmCommand& current)
{
    if (m_listing.isOpen())
        return;
    const QString answer = answerText();
    if (!answer.endsWith(current.Answer, Qt::CaseInsensitive)) {
        const QString last = lastCompleteLine(answer);
        if (!GsmResultCodes::isErrorResultLine(last))
            return;
        reaction.refusal = last;
    }
    reaction.answered = true;
    if (reaction.refusal && reaction.refusal->compare(memoryFull, Qt::CaseInsensitive) == 0)
        reaction.simFull = true;
    for (const QStringView line : QStringView(answer).split(u'\r')) {
        if (const std::optional<bool> full = storageFull(line); full && !reaction.refusal)
            reaction.simFull = full;
    }
    if (m_listing.sawHeader()) {
        handleListing(reaction);
    } else if (reaction.refusal) {
        // Nothing of a refused command's answer is acted on. A refused text prompt also drops
        // the text that would have followed it: sent as a command line, it would only meet
        // another error, or be taken for a command.
        reaction.skipNextCommand = current.Answer == QLatin1String("> ");
        if (current == GsmCommands::simStorage())
            reaction.commandsToInsert = {GsmCommands::simStorageUnquoted()};
    } else {
        if (GsmCommands::isRegistrationQuery(current))
            handleRegistrationAnswer(reaction, current, answer);
        if (m_rxText.contains(u"+CREG: 1", Qt::CaseInsensitive)) {
            reaction.commandsToAppend.append(GsmCommands::registrationReportsOff());
        } else if (current.Command.startsWith(u"AT+CPIN?", Qt::CaseInsensitive) &&
                   m_rxText.contains(u"+CPIN:", Qt::CaseInsensitive)) {
            if (m_rxText.contains(u"+CPIN: READY", Qt::CaseInsensitive))
                reaction.skipNextCommand = true;
            else
                reaction.nextCommandText = GsmCommands::enterPin(m_pin);
        }
    }
    consumeAnsweredText();
}

// The answer of a registration query is its own line ("+CREG: <n>,<stat>…"), not an unsolicited
// report that happened to arrive with it. A module that is not registered by "+CREG" may be by
// "+CEREG" (LTE only) or "+CGREG": those are asked next.
void GsmDialogue::handleRegistrationAnswer(GsmReaction& reaction, const GsmCommand& current,
                                           const QString& answer)
{
    const QString name = current.Command.mid(2).chopped(1).toUpper();
    for (const QStringView line : QStringView(answer).split(u'\r')) {
        const std::optional<GsmRegistration::Report> report = GsmRegistration::read(line);
        if (report && report->answer && report->name == name &&
            GsmRegistration::isRegistered(report->stat)) {
            reaction.registered = true;
            reaction.alive = true;
            return;
        }
    }
    if (name == u"+CREG")
        reaction.commandsToInsert = GsmCommands::otherRegistrationQueries();
}

// The messages go out last listed first, each followed by its deletion, so that every listed
// message leaves the SIM once its record is safe, also one that could not be read.
void GsmDialogue::handleListing(GsmReaction& reaction)
{
    QList<GsmSms> messages = m_listing.takeMessages();
    std::reverse(messages.begin(), messages.end());
    for (const GsmSms& sms : messages) {
        if (sms.deletable)
            reaction.commandsToAppend.append(GsmCommands::deleteSms(sms.index));
    }
    reaction.messages = std::move(messages);
}

QString GsmDialogue::answerText() const
{
    QString text;
    const QList<QStringView> lines = QStringView(m_rxText).split(u'\r');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!GsmResultCodes::isUnsolicitedLine(lines[i])) {
            text.append(lines[i]);
            text.append(u'\r');
        } else if (GsmResultCodes::isFollowedByMessageLine(lines[i])) {
            ++i;
        }
    }
    text.append(lines.last());
    return text;
}

void GsmDialogue::consumeAnsweredText()
{
    m_rxText.remove(0, m_rxText.lastIndexOf(u'\r') + 1);
    m_listing.reset();
}
