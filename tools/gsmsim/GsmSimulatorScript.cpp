/*
 * Turns script lines into calls on a GsmModemSimulator and gives back one reply string. execute()
 * splits the line into words and hands them to executeWords(), which handles state, registration
 * and stored or sent messages. Commands it does not know fall through to executeFault() for the
 * injected faults, and then to executeRule() for per-command rules and output cuts; the last
 * fallthrough gives "error: unknown command". Each branch checks its word count and parses numbers
 * before calling the modem, so malformed arguments usually reach that error rather than the modem.
 * A command with no value replies "ok".
 */
#include "GsmSimulatorScript.h"

#include "GsmModemSimulator.h"

#include <QMap>

namespace {
// The reply of every command that has no value of its own.
const QString okReply = QStringLiteral("ok");

// Only "echo" and "raw" answer with this; other commands with bad arguments end as unknown
// commands.
QString usage(const QString& command)
{
    return QStringLiteral("error: usage of ") + command;
}

// "on"/"off" into a flag; anything else is no switch.
std::optional<bool> onOff(const QStringList& words)
{
    // Needs exactly one argument, so "echo" alone or "echo on x" is rejected.
    if (words.size() != 2)
        return std::nullopt;
    if (words[1] == u"on")
        return true;
    if (words[1] == u"off")
        return false;
    return std::nullopt;
}

// Empty or non-numeric words give nullopt, and negative numbers parse. Callers check ranges where
// they need them.
std::optional<int> number(const QString& word)
{
    bool valid = false;
    const int value = word.toInt(&valid);
    return valid ? std::optional<int>(value) : std::nullopt;
}

QChar unescaped(QChar c)
{
    return c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c;
}
} // namespace

// Unquoted words run to the next whitespace and may contain quote characters. A quoted text may be
// empty: "" yields an empty word, as for a missing stamp or a withheld number. A closing quote
// ends its word even without a following space.
bool GsmSimulatorScript::tokenize(const QString& line, QStringList& words)
{
    words.clear();
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        QString word;
        if (line[i] != u'"') {
            while (i < line.size() && !line[i].isSpace())
                word.append(line[i++]);
            words.append(word);
            continue;
        }
        ++i;
        for (;;) {
            if (i >= line.size())
                return false;
            const QChar c = line[i++];
            if (c == u'"')
                break;
            // A backslash as the last character is kept as it is, and the next pass then reports
            // the quote as unclosed.
            if (c == u'\\' && i < line.size())
                word.append(unescaped(line[i++]));
            else
                word.append(c);
        }
        words.append(word);
    }
    return true;
}

QString GsmSimulatorScript::execute(const QString& line)
{
    QStringList words;
    if (!tokenize(line, words))
        return QStringLiteral("error: unclosed quote");
    // A blank line replies with an empty string, which main prints nothing for.
    if (words.isEmpty())
        return QString();
    return executeWords(words);
}

QString GsmSimulatorScript::executeWords(const QStringList& words)
{
    // The maps are built once and are looked up by the exact lower-case word.
    static const QMap<QString, GsmModemSimulator::Registration> registrations{
        {QStringLiteral("home"), GsmModemSimulator::Registration::Home},
        {QStringLiteral("roaming"), GsmModemSimulator::Registration::Roaming},
        {QStringLiteral("none"), GsmModemSimulator::Registration::NotRegistered},
        {QStringLiteral("searching"), GsmModemSimulator::Registration::Searching},
        {QStringLiteral("denied"), GsmModemSimulator::Registration::Denied},
    };
    static const QMap<QString, GsmModemSimulator::RegistrationForm> registrationForms{
        {QStringLiteral("plain"), GsmModemSimulator::RegistrationForm::Plain},
        {QStringLiteral("location"), GsmModemSimulator::RegistrationForm::Location},
        {QStringLiteral("technology"), GsmModemSimulator::RegistrationForm::LocationAndTechnology},
    };
    static const QMap<QString, GsmModemSimulator::Coding> codings{
        {QStringLiteral("7bit"), GsmModemSimulator::Coding::Default},
        {QStringLiteral("8bit"), GsmModemSimulator::Coding::EightBit},
        {QStringLiteral("ucs2"), GsmModemSimulator::Coding::Ucs2},
    };
    // Never empty here, because execute() returns before calling with no words.
    const QString& command = words[0];
    if (command == u"echo") {
        const std::optional<bool> on = onOff(words);
        if (!on)
            return usage(command);
        m_modem.setEcho(*on);
    } else if (command == u"pin" && words.size() == 2) {
        // "none" passes a null string so that no PIN is asked.
        m_modem.setPin(words[1] == u"none" ? QString() : words[1]);
    } else if (command == u"register" && words.size() == 2 && registrations.contains(words[1])) {
        // Names are tried first. Otherwise a raw status from 0 to 10 is accepted by the branch
        // below.
        m_modem.setRegistration(registrations.value(words[1]));
    } else if (command == u"register" && words.size() == 2 && number(words[1]) &&
               *number(words[1]) >= 0 && *number(words[1]) <= 10) {
        m_modem.setRegistrationState(*number(words[1]));
    } else if ((command == u"cgreg" || command == u"cereg") && words.size() == 2 &&
               (words[1] == u"off" ||
                (number(words[1]) && *number(words[1]) >= 0 && *number(words[1]) <= 10))) {
        // With "off", number() gives nullopt, which is passed on unchanged. The command is passed
        // as "+CGREG" or "+CEREG".
        m_modem.setOtherRegistration(u'+' + command.toUpper(), number(words[1]));
    } else if (command == u"regform" && words.size() == 2 && registrationForms.contains(words[1])) {
        m_modem.setRegistrationForm(registrationForms.value(words[1]));
    } else if (command == u"cregmode" && words.size() == 2 && number(words[1])) {
        // Any integer is accepted here; no range is checked.
        m_modem.setRegistrationReportMode(*number(words[1]));
    } else if (command == u"sms" && (words.size() == 4 || words.size() == 5)) {
        // The optional fifth word is the status. A negative index from the modem means the SIM had
        // no room.
        const int index = words.size() == 5
                              ? m_modem.storeSms(words[1], words[2], words[3], words[4])
                              : m_modem.storeSms(words[1], words[2], words[3]);
        return index < 0 ? QStringLiteral("error: SIM full") : QString::number(index);
    } else if (command == u"smspdu" && (words.size() == 3 || words.size() == 4) &&
               number(words[2])) {
        // The hex text goes on as Latin-1 bytes and is not decoded here. Word two is the TPDU
        // length to list.
        const int index = words.size() == 4
                              ? m_modem.storePdu(words[1].toLatin1(), *number(words[2]), words[3])
                              : m_modem.storePdu(words[1].toLatin1(), *number(words[2]));
        return index < 0 ? QStringLiteral("error: SIM full") : QString::number(index);
    } else if (command == u"storage" && words.size() == 2 &&
               (words[1] == u"strict" || words[1] == u"lenient")) {
        m_modem.setStrictStorage(words[1] == u"strict");
    } else if (command == u"smscoding" && words.size() == 2 && words[1] == u"auto") {
        m_modem.setSmsCoding(std::nullopt);
    } else if (command == u"smscoding" && words.size() == 2 && codings.contains(words[1])) {
        m_modem.setSmsCoding(codings.value(words[1]));
    } else if (command == u"smsparts" && (words.size() == 6 || words.size() == 7) &&
               number(words[4]) && number(words[5]) && (words.size() == 6 || words[6] == u"16")) {
        const QList<int> indexes = m_modem.storeConcatenated(
            words[1], words[2], words[3], *number(words[4]), *number(words[5]), words.size() == 7);
        // An empty list of indexes is the only failure reported. Otherwise the indexes are joined
        // by spaces.
        if (indexes.isEmpty())
            return QStringLiteral("error: SIM full");
        QStringList texts;
        for (const int index : indexes)
            texts << QString::number(index);
        return texts.join(u' ');
    } else if (command == u"list" && words.size() == 1) {
        QStringList lines;
        for (const GsmModemSimulator::StoredSms& sms : m_modem.storedSms())
            lines.append(QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(QString::number(sms.index), sms.status, sms.sender, sms.timeStamp,
                                  sms.text));
        return lines.join(u'\n');
    } else if (command == u"ring" && words.size() <= 4 &&
               number(words.value(2, QStringLiteral("1"))) &&
               number(words.value(3, QStringLiteral("0")))) {
        m_modem.ring(words.value(1), *number(words.value(2, QStringLiteral("1"))),
                     *number(words.value(3, QStringLiteral("0"))));
    } else if (command == u"send" && words.size() == 2) {
        m_modem.sendUnsolicited(words[1]);
    } else if (command == u"log" && words.size() == 1) {
        return m_modem.receivedCommands().join(QStringLiteral(" | "));
    } else if (command == u"clearlog" && words.size() == 1) {
        m_modem.clearReceivedCommands();
    } else if (command == u"sent" && words.size() == 1) {
        QStringList lines;
        for (const GsmModemSimulator::SentSms& sms : m_modem.sentSms())
            lines << sms.number + QStringLiteral(": ") + sms.text;
        return lines.join(u'\n');
    } else {
        return executeFault(words);
    }
    return okReply;
}

QString GsmSimulatorScript::executeFault(const QStringList& words)
{
    const QString& command = words[0];
    if (command == u"raw" && words.size() == 2) {
        // fromHex skips characters that are not hex digits, so an argument without any hex digits
        // decodes to nothing and gets the usage reply.
        const QByteArray bytes = QByteArray::fromHex(words[1].toLatin1());
        if (bytes.isEmpty())
            return usage(command);
        m_modem.sendRaw(bytes);
    } else if (command == u"garbage" && words.size() == 2 && number(words[1])) {
        m_modem.sendGarbage(*number(words[1]));
    } else if (command == u"silent" && onOff(words)) {
        m_modem.setSilent(*onOff(words));
    } else if (command == u"hang" && words.size() == 1) {
        m_modem.hangUntilReopened();
    } else if (command == u"athignored" && onOff(words)) {
        m_modem.setHangUpIgnored(*onOff(words));
    } else if (command == u"chunk" && (words.size() == 2 || words.size() == 3) &&
               number(words[1]) && number(words.value(2, QStringLiteral("0")))) {
        m_modem.setChunking(*number(words[1]), *number(words.value(2, QStringLiteral("0"))));
    } else if (command == u"splitcrlf" && onOff(words)) {
        m_modem.setSplitLineEnds(*onOff(words));
    } else if (command == u"interrupt" && words.size() == 2 && words[1] == u"off") {
        // -1 and an empty line switch the interruption off.
        m_modem.setListingInterruption(-1, QString());
    } else if (command == u"interrupt" && words.size() == 3 && number(words[1])) {
        m_modem.setListingInterruption(*number(words[1]), words[2]);
    } else if (command == u"interrupt" && words.size() == 4 && words[1] == u"text" &&
               number(words[2])) {
        m_modem.setListingTextInterruption(*number(words[2]), words[3]);
    } else {
        return executeRule(words);
    }
    return okReply;
}

QString GsmSimulatorScript::executeRule(const QStringList& words)
{
    static const QMap<QString, GsmModemSimulator::Placement> placements{
        {QStringLiteral("before"), GsmModemSimulator::Placement::Before},
        {QStringLiteral("inside"), GsmModemSimulator::Placement::Inside},
        {QStringLiteral("after"), GsmModemSimulator::Placement::After},
    };
    const QString& command = words[0];
    // Word two is parsed as a delay for every command, but only "cut" and "cutafter" use it. For
    // "refuse" and "urc" that word is text, and the result is ignored.
    const std::optional<int> delay = number(words.value(2, QStringLiteral("0")));
    // Without a count, -1 is passed on for the times.
    if (command == u"refuse" && (words.size() == 3 || words.size() == 4) &&
        number(words.value(3, QStringLiteral("-1")))) {
        m_modem.refuse(words[1], words[2], *number(words.value(3, QStringLiteral("-1"))));
    } else if (command == u"urc" && (words.size() == 4 || words.size() == 5) &&
               placements.contains(words[1]) && number(words.value(4, QStringLiteral("1")))) {
        m_modem.addUnsolicitedAt(placements.value(words[1]), words[2], words[3],
                                 *number(words.value(4, QStringLiteral("1"))));
    } else if (command == u"rules" && words.size() == 2 && words[1] == u"off") {
        m_modem.clearCommandRules();
    } else if (command == u"cut" && (words.size() == 2 || words.size() == 3) && number(words[1]) &&
               delay) {
        m_modem.cutOutputAt(*number(words[1]), *delay);
    } else if (command == u"cutafter" && (words.size() == 2 || words.size() == 3) && delay &&
               !words[1].isEmpty()) {
        m_modem.cutOutputAfter(words[1].toUtf8(), *delay);
    } else {
        // The whole line, rejoined by spaces, is echoed back.
        return QStringLiteral("error: unknown command ") + words.join(u' ');
    }
    return okReply;
}
