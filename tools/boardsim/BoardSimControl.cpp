/*
 * Turns lines typed into the simulator's console into calls on m_simulator and returns the reply
 * lines. A reply ends in OK on success, or is a single ERR line with a reason. execute splits off
 * the verb: help and quit are answered here, list, board and device go to busCommand, and every
 * other verb needs a serial number and goes through boardCommand. boardCommand checks the verb and
 * the device before scriptCommand matches the arguments. scriptCommand and loaderCommand clear the
 * valid flag for arguments that fit no form, and boardCommand turns that into a bad-arguments
 * error.
 */
#include "BoardSimControl.h"

#include "BoardSimulator.h"

#include <QRegularExpression>

namespace {

const QString Ok = QStringLiteral("OK");

QStringList error(const QString& reason)
{
    return {QStringLiteral("ERR ") + reason};
}

QStringList done(bool ok, const QString& reason)
{
    // A failure with an empty reason still gives a line: ERR followed by a blank.
    return ok ? QStringList{Ok} : error(reason);
}

// The first word and the rest of the text, whose blanks matter (line texts).
QPair<QString, QString> splitFirst(const QString& text)
{
    // Only the first space splits, and only after the whole text is trimmed: "S  hi" gives S and "
    // hi" with its second blank kept, which line passes on unchanged. Tabs do not separate words.
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(u' ');
    if (blank < 0)
        return {trimmed, {}};
    return {trimmed.left(blank), trimmed.mid(blank + 1)};
}

} // namespace

QStringList BoardSimControl::help()
{
    return {
        QStringLiteral("list                          devices on the bus"),
        QStringLiteral("board SERIAL                  add a Halvox board"),
        QStringLiteral("device SERIAL DESCRIPTION     add a device that only listens"),
        QStringLiteral("call SERIAL CLIP ID           report a call (CLIP and ID lines)"),
        QStringLiteral("line SERIAL TEXT              send TEXT and CR LF"),
        QStringLiteral("bytes SERIAL HEX              send raw bytes, e.g. 0d0aff"),
        QStringLiteral("answer SERIAL normal|silent|err [COMMAND[*]]"),
        QStringLiteral("delay SERIAL MS               answer MS milliseconds late"),
        QStringLiteral("mode SERIAL 0|1               night or day mode (AT@MOD?)"),
        QStringLiteral("params SERIAL                 settings the board keeps (P01…, MOD…)"),
        QStringLiteral(
            "loader SERIAL normal|noprobe|silent N|err N|resend N BYTE|o N|finish N|nolastack"),
        QStringLiteral("                              the firmware loader's answers (block N)"),
        QStringLiteral("blocks SERIAL                 firmware blocks the loader took"),
        QStringLiteral("rts SERIAL                    RTS changes (ms, set/clear)"),
        QStringLiteral("cts SERIAL set|clear          CTS bit of the modem status"),
        QStringLiteral("unplug SERIAL / plug SERIAL   leave the bus / come back"),
        QStringLiteral("log SERIAL / clearlog SERIAL  commands received"),
        QStringLiteral("lines SERIAL                  open, DTR, RTS, baud rate"),
        QStringLiteral("quit"),
    };
}

QStringList BoardSimControl::execute(const QString& line)
{
    // The verb is lowered, while the serial number and the arguments keep their case. An empty or
    // blank line gets no reply at all, not even OK.
    const auto [verb, rest] = splitFirst(line);
    const QString command = verb.toLower();
    if (command.isEmpty())
        return {};
    if (command == QLatin1String("help"))
        return help() << Ok;
    if (command == QLatin1String("quit")) {
        // Only the flag is set here; the OK reply is returned as for any other command.
        m_quitRequested = true;
        return {Ok};
    }
    if (command == QLatin1String("list") || command == QLatin1String("board") ||
        command == QLatin1String("device"))
        return busCommand(command, rest.split(u' ', Qt::SkipEmptyParts));
    // The serial number is the second word; whatever follows it, blanks included, goes on as the
    // arguments.
    const auto [serial, arguments] = splitFirst(rest);
    if (serial.isEmpty())
        return error(QStringLiteral("no serial number"));
    return boardCommand(command, serial, arguments);
}

QStringList BoardSimControl::busCommand(const QString& verb, const QStringList& words)
{
    if (verb == QLatin1String("list")) {
        QStringList lines;
        // One line per device: serial number, description, and "open" when the simulator reports
        // it open.
        for (const UsbDeviceInfo& device : m_simulator.devices()) {
            lines << QStringLiteral("%1 %2%3").arg(
                device.serial, device.description,
                m_simulator.isOpen(device.serial) ? QStringLiteral(" open") : QString());
        }
        return lines << Ok;
    }
    if (verb == QLatin1String("board") && words.size() == 1)
        return done(m_simulator.addBoard(words[0]), QStringLiteral("serial number in use"));
    // The description is the remaining words joined by single spaces, so runs of blanks in it
    // collapse.
    if (verb == QLatin1String("device") && words.size() >= 2)
        return done(m_simulator.addDevice(words[0], words.mid(1).join(u' ')),
                    QStringLiteral("serial number in use"));
    return error(QStringLiteral("usage: ") + verb + QStringLiteral(" SERIAL") +
                 (verb == QLatin1String("device") ? QStringLiteral(" DESCRIPTION") : QString()));
}

QStringList BoardSimControl::loaderCommand(const QString& serial, const QStringList& words,
                                           bool* valid)
{
    // A fresh script with default fields, so the script sent carries only the one change named by
    // this command; normal sends the defaults unchanged.
    LoaderScript script;
    const QString what = words.value(0).toLower();
    // A missing or non-numeric block gives 0, which no block-taking form accepts, so "silent x"
    // ends as bad arguments.
    const int block = words.value(1).toInt();
    if (what == QLatin1String("noprobe"))
        script.answerProbe = false;
    else if (what == QLatin1String("nolastack"))
        script.ackEndBlock = false;
    else if (what == QLatin1String("silent") && block > 0)
        script.silentFromBlock = block;
    else if (what == QLatin1String("err") && block > 0)
        script.errorAtBlock = block;
    else if (what == QLatin1String("o") && block > 0)
        script.oAfterBlock = block;
    else if (what == QLatin1String("finish") && block > 0)
        script.finishAfterBlock = block;
    else if (what == QLatin1String("resend") && block > 0 && words.value(2).toInt() > 0) {
        script.resendBlock = block;
        script.resendByte = words.value(2).toInt();
    } else if (what != QLatin1String("normal")) {
        *valid = false;
        return {};
    }
    return done(m_simulator.setLoaderScript(serial, script), {});
}

QStringList BoardSimControl::boardCommand(const QString& verb, const QString& serial,
                                          const QString& rest)
{
    static const QStringList verbs = {
        QStringLiteral("call"),   QStringLiteral("line"),     QStringLiteral("bytes"),
        QStringLiteral("answer"), QStringLiteral("delay"),    QStringLiteral("mode"),
        QStringLiteral("cts"),    QStringLiteral("unplug"),   QStringLiteral("plug"),
        QStringLiteral("log"),    QStringLiteral("clearlog"), QStringLiteral("lines"),
        QStringLiteral("params"), QStringLiteral("loader"),   QStringLiteral("blocks"),
        QStringLiteral("rts")};
    // The verb is checked before the device, so an unknown verb is reported even for an absent
    // serial number.
    if (!verbs.contains(verb))
        return error(QStringLiteral("unknown command ") + verb + QStringLiteral(" (see help)"));
    if (!m_simulator.hasDevice(serial))
        return error(QStringLiteral("no device ") + serial);
    bool valid = true;
    const QStringList reply = scriptCommand(verb, serial, rest, &valid);
    if (!valid)
        return error(QStringLiteral("bad arguments for ") + verb + QStringLiteral(" (see help)"));
    return reply;
}

QStringList BoardSimControl::scriptCommand(const QString& verb, const QString& serial,
                                           const QString& rest, bool* valid)
{
    // Each branch below fires only when its arguments fit. A verb whose arguments fit none of its
    // forms reaches the end and clears valid; for example, "call S 123" has only one word after
    // the serial.
    const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
    const QString notOpen = QStringLiteral("device not open");
    if (verb == QLatin1String("call") && words.size() == 2)
        return done(m_simulator.placeCall(serial, words[0], words[1]), notOpen);
    if (verb == QLatin1String("line"))
        return done(m_simulator.sendLine(serial, rest), notOpen);
    if (verb == QLatin1String("bytes")) {
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
        // The words are joined first, so "0d 0a ff" and "0d0aff" send the same three bytes. An odd
        // count of digits fails the pattern.
        const QString digits = words.join(QString());
        if (!hex.match(digits).hasMatch())
            return error(QStringLiteral("usage: bytes SERIAL HEX"));
        return done(m_simulator.sendBytes(serial, QByteArray::fromHex(digits.toLatin1())), notOpen);
    }
    if (verb == QLatin1String("answer") && !words.isEmpty()) {
        static const QStringList answers = {QStringLiteral("normal"), QStringLiteral("silent"),
                                            QStringLiteral("err")};
        // The index doubles as the BoardAnswer value, since the list has the enum's order: Normal,
        // Silent, Error. The words after the mode form the command, as in "answer S err AT@MOD?".
        const qsizetype answer = answers.indexOf(words[0].toLower());
        if (answer < 0)
            return error(QStringLiteral("usage: answer SERIAL normal|silent|err [COMMAND]"));
        return done(m_simulator.setAnswer(serial, BoardAnswer(answer), words.mid(1).join(u' ')),
                    {});
    }
    bool number = false;
    // Only the first word is parsed: delay takes any value from 0, and mode takes only 0 or 1.
    const int value = words.value(0).toInt(&number);
    if (verb == QLatin1String("delay") && number && value >= 0)
        return done(m_simulator.setReplyDelay(serial, value), {});
    if (verb == QLatin1String("mode") && number && (value == 0 || value == 1))
        return done(m_simulator.setBoardMode(serial, value), {});
    // cts compares case-sensitively, so SET gives bad arguments.
    if (verb == QLatin1String("cts") && words.size() == 1 &&
        (words[0] == QLatin1String("set") || words[0] == QLatin1String("clear")))
        return done(m_simulator.setCtsBit(serial, words[0] == QLatin1String("set")), {});
    // unplug and plug ignore any further words.
    if (verb == QLatin1String("unplug"))
        return done(m_simulator.unplug(serial), {});
    if (verb == QLatin1String("plug"))
        return done(m_simulator.plug(serial), {});
    if (verb == QLatin1String("log"))
        return m_simulator.commandLog(serial) << Ok;
    if (verb == QLatin1String("loader"))
        return loaderCommand(serial, words, valid);
    if (verb == QLatin1String("blocks")) {
        QStringList lines;
        for (const QByteArray& block : m_simulator.loaderBlocks(serial))
            lines << QString::fromLatin1(block.toHex(' ').toUpper());
        return lines << Ok;
    }
    if (verb == QLatin1String("rts")) {
        QStringList lines;
        for (const RtsChange& change : m_simulator.rtsChanges(serial))
            lines << QStringLiteral("%1 %2").arg(change.atMs).arg(change.set ? "set" : "clear");
        return lines << Ok;
    }
    if (verb == QLatin1String("params")) {
        QStringList lines;
        const QMap<QString, QString> values = m_simulator.parameters(serial);
        // QMap iterates in key order, so the lines run MOD, P01 to P16, TYPE, TYPG.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            lines << it.key() + u'=' + it.value();
        return lines << Ok;
    }
    if (verb == QLatin1String("clearlog"))
        return done(m_simulator.clearCommandLog(serial), {});
    if (verb == QLatin1String("lines")) {
        const BoardLines lines = m_simulator.lines(serial);
        // Booleans are printed as 0 or 1, e.g. open=1 dtr=0 rts=1 baud=9600.
        return {QStringLiteral("open=%1 dtr=%2 rts=%3 baud=%4")
                    .arg(int(lines.open))
                    .arg(int(lines.dtr))
                    .arg(int(lines.rts))
                    .arg(lines.baudRate),
                Ok};
    }
    *valid = false;
    return {};
}
