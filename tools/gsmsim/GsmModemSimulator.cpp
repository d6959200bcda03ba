/*
 * Emulates an AT-command GSM modem on a pseudo-terminal. open creates the master side, holds the
 * slave side in raw mode and watches the master for input. Bytes read are split into command lines
 * ending in CR and checked against scripted command rules. They then run through execute and
 * executeExtended, which keep echo, PIN, registration, CLIP, text mode, storage and the stored
 * message list. Every reply, and every line sent by the scripting methods, goes through
 * queueOutput, which may cut it at a scripted point and split it into timed pieces. writePieces
 * writes those pieces whenever the master accepts them.
 */
#include "GsmModemSimulator.h"

#include "GsmAlphabet.h"

#include <QRandomGenerator>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {
// This limit caps unterminated command input and also the stored text of one message being
// entered.
constexpr int MaxCommandLineLength = 1024;

// Every response line is framed by CR LF on both sides, so ok is "\r\nOK\r\n".
QByteArray line(const QString& text)
{
    return "\r\n" + text.toUtf8() + "\r\n";
}

const QByteArray ok = line(QStringLiteral("OK"));
const QByteArray error = line(QStringLiteral("ERROR"));

QByteArray cmsError(int code)
{
    return line(QStringLiteral("+CMS ERROR: %1").arg(code));
}

QByteArray cmeError(int code)
{
    return line(QStringLiteral("+CME ERROR: %1").arg(code));
}

QString unquoted(QString text)
{
    text = text.trimmed();
    // Quotes are stripped only when both ends are quotes, so "\"\"" gives an empty text while
    // "\"abc" stays unchanged.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// A text as a modem in text mode prints it: 8-bit and UCS2 data as hexadecimal digits.
QByteArray textAsListed(const GsmModemSimulator::StoredSms& sms)
{
    using Coding = GsmModemSimulator::Coding;
    // 8-bit text is listed as its UTF-8 bytes in uppercase hex, so "A" gives "41".
    if (sms.coding == Coding::EightBit)
        return sms.text.toUtf8().toHex().toUpper();
    if (sms.coding == Coding::Ucs2) {
        // UCS2 text writes each UTF-16 unit as two bytes, high byte first, so U+00E9 gives "00E9".
        QByteArray units;
        for (const QChar c : sms.text) {
            units.append(char(c.unicode() >> 8));
            units.append(char(c.unicode() & 0xFF));
        }
        return units.toHex().toUpper();
    }
    return sms.text.toUtf8();
}

GsmModemSimulator::StoredSms message(const QString& status, const QString& sender,
                                     const QString& timeStamp, const QString& text,
                                     GsmModemSimulator::Coding coding)
{
    GsmModemSimulator::StoredSms sms;
    sms.status = status;
    sms.sender = sender;
    sms.timeStamp = timeStamp;
    sms.text = text;
    sms.coding = coding;
    return sms;
}

int clipType(const QString& number)
{
    // An empty number gives type 128, a number starting with '+' gives 145, and any other number
    // gives 129.
    if (number.isEmpty())
        return 128;
    return number.startsWith(u'+') ? 145 : 129;
}
} // namespace

GsmModemSimulator::GsmModemSimulator(QObject* parent) : QObject(parent)
{
    // Both timers are single shot: the piece timer holds back the next write, and the ring timer
    // spaces out the rings.
    m_pieceTimer.setSingleShot(true);
    connect(&m_pieceTimer, &QTimer::timeout, this, &GsmModemSimulator::writePieces);
    m_ringTimer.setSingleShot(true);
    connect(&m_ringTimer, &QTimer::timeout, this, &GsmModemSimulator::ringOnce);
}

GsmModemSimulator::~GsmModemSimulator()
{
    close();
}

bool GsmModemSimulator::open()
{
    // Closing first releases any earlier descriptors before reopening, and the written byte count
    // starts again at zero.
    close();
    m_writtenBytes = 0;
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        m_errorString = QString::fromLocal8Bit(strerror(errno));
        close();
        return false;
    }
    char name[128];
    // The slave's path becomes portName, the name that clients open.
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        m_errorString = QString::fromLocal8Bit(strerror(errno));
        close();
        return false;
    }
    m_portName = QString::fromLocal8Bit(name);
    if (!holdTerminal()) {
        close();
        return false;
    }
    // Non-blocking, so the read loop and writePieces stop at EAGAIN instead of blocking the event
    // loop.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &GsmModemSimulator::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // The write notifier is enabled only while a piece is left partly unwritten.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &GsmModemSimulator::writePieces);
    return true;
}

// Holding the terminal open keeps the master readable (no EIO) while no client has it, and raw
// mode from the start keeps the line discipline from echoing our output back to us.
bool GsmModemSimulator::holdTerminal()
{
    // Opened by name with O_NOCTTY, like the master, so this process doesn't take the terminal as
    // its controlling one.
    m_slaveKeeper = ::open(qPrintable(m_portName), O_RDWR | O_NOCTTY);
    termios settings{};
    if (m_slaveKeeper < 0 || tcgetattr(m_slaveKeeper, &settings) != 0) {
        m_errorString = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    cfmakeraw(&settings);
    tcsetattr(m_slaveKeeper, TCSANOW, &settings);
    return true;
}

// Without the terminal held here, the client's closing is seen: the master reads EIO.
void GsmModemSimulator::hangUntilReopened()
{
    // While hanging, handleCommandLine drops every command until readMaster sees EIO and restarts.
    m_hanging = true;
    if (m_slaveKeeper >= 0)
        ::close(m_slaveKeeper);
    m_slaveKeeper = -1;
}

void GsmModemSimulator::restartAfterClose()
{
    // A restart drops pending input and output and any message being entered, counts itself,
    // resets the settings and holds the terminal again.
    m_hanging = false;
    ++m_restarts;
    m_input.clear();
    m_pieces.clear();
    m_textEntry = false;
    factoryDefaults();
    holdTerminal();
}

void GsmModemSimulator::close()
{
    // The notifiers are deleted before their descriptors are closed.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    m_pieceTimer.stop();
    m_ringTimer.stop();
    m_pieces.clear();
    m_input.clear();
    m_textEntry = false;
    if (m_slaveKeeper >= 0)
        ::close(m_slaveKeeper);
    if (m_master >= 0)
        ::close(m_master);
    m_slaveKeeper = -1;
    m_master = -1;
}

void GsmModemSimulator::setPin(const QString& pin)
{
    // Setting a PIN clears any PIN already entered, which can lock the SIM. A locked SIM reports
    // NotRegistered, and a +CREG line follows when reporting is on.
    const Registration before = registration();
    m_pin = pin;
    m_pinEntered = false;
    emitRegistrationChange(before);
}

void GsmModemSimulator::setRegistration(Registration registration)
{
    const Registration before = this->registration();
    m_registration = registration;
    emitRegistrationChange(before);
}

GsmModemSimulator::Registration GsmModemSimulator::registration() const
{
    // While the SIM is locked, registration reads NotRegistered whatever m_registration holds.
    return isSimLocked() ? Registration::NotRegistered : m_registration;
}

void GsmModemSimulator::setRegistrationReportMode(int mode)
{
    // Out-of-range modes are clamped, so 5 becomes 2 and -1 becomes 0.
    m_registrationReportMode = std::clamp(mode, 0, 2);
}

GsmModemSimulator::Coding GsmModemSimulator::codingOf(const QString& text) const
{
    // A forced coding wins. Otherwise the text is Default when it survives a round trip through
    // the GSM alphabet unchanged, and Ucs2 when it doesn't.
    return m_smsCoding.value_or(
        GsmAlphabet::decode(GsmAlphabet::encode(text)) == text ? Coding::Default : Coding::Ucs2);
}

int GsmModemSimulator::storeOne(StoredSms sms)
{
    // Finds the smallest free index by walking the list while the indexes run 1, 2, 3, and so on;
    // with 1, 2 and 4 stored it returns 3. This relies on m_sms staying sorted, which the sort
    // below keeps.
    int index = 1;
    for (const StoredSms& stored : std::as_const(m_sms)) {
        if (stored.index != index)
            break;
        ++index;
    }
    // Gives -1 when every index from 1 to SmsCapacity is taken.
    if (index > SmsCapacity)
        return -1;
    sms.index = index;
    m_sms.append(sms);
    std::sort(m_sms.begin(), m_sms.end(),
              [](const StoredSms& a, const StoredSms& b) { return a.index < b.index; });
    return index;
}

int GsmModemSimulator::storeSms(const QString& sender, const QString& timeStamp,
                                const QString& text, const QString& status)
{
    const StoredSms sms = message(status, sender, timeStamp, text, codingOf(text));
    // The text is stored as one message when it fits with no header bytes. Otherwise it becomes a
    // concatenated message of at least two parts under the next reference, which wraps from 255 to
    // 0.
    if (fitsUserData(text, sms.coding, 0))
        return storeOne(sms);
    m_nextReference = (m_nextReference + 1) % 256;
    const QList<int> indexes = storeConcatenated(sender, timeStamp, text, 2, m_nextReference);
    // storeConcatenated marks every part "REC UNREAD", so the requested status is applied here
    // afterwards.
    for (StoredSms& part : m_sms) {
        if (indexes.contains(part.index))
            part.status = status;
    }
    // Gives the first part's index, or -1 when the parts didn't fit.
    return indexes.isEmpty() ? -1 : indexes.first();
}

int GsmModemSimulator::storePdu(const QByteArray& pdu, int tpduLength, const QString& status)
{
    // A PDU message keeps an empty sender, stamp and text; it is listed through its PDU.
    StoredSms sms = message(status, {}, {}, {}, Coding::Default);
    sms.pdu = pdu;
    sms.pduLength = tpduLength;
    return storeOne(sms);
}

void GsmModemSimulator::removeSms(int index)
{
    // Removing an index that isn't stored changes nothing.
    m_sms.removeIf([index](const StoredSms& sms) { return sms.index == index; });
}

QList<int> GsmModemSimulator::storeConcatenated(const QString& sender, const QString& timeStamp,
                                                const QString& text, int partCount, int reference,
                                                bool longReference)
{
    // One coding for the whole text, as a phone chooses it.
    const Coding coding = codingOf(text);
    // A long reference asks splitText for 7 header bytes instead of 6. The part count is clamped
    // to the range 1 to 255.
    const QStringList parts =
        splitText(text, coding, longReference ? 7 : 6, std::clamp(partCount, 1, 255));
    // All or nothing: when the parts won't fit, nothing is stored and the list comes back empty.
    if (parts.size() > 255 || m_sms.size() + parts.size() > SmsCapacity)
        return {};
    QList<int> indexes;
    // Part numbers start at 1, and every part records the final part count.
    for (qsizetype number = 1; number <= parts.size(); ++number) {
        StoredSms sms =
            message(QStringLiteral("REC UNREAD"), sender, timeStamp, parts[number - 1], coding);
        sms.partReference = reference;
        sms.partCount = int(parts.size());
        sms.partNumber = int(number);
        sms.longReference = longReference;
        indexes.append(storeOne(sms));
    }
    return indexes;
}

void GsmModemSimulator::ring(const QString& number, int times, int intervalMs)
{
    m_ringing = true;
    m_ringNumber = number;
    // At least one ring is given, and a negative interval counts as 0.
    m_ringsLeft = std::max(times, 1);
    m_ringTimer.setInterval(std::max(intervalMs, 0));
    ringOnce();
}

void GsmModemSimulator::ringOnce()
{
    // With interval 0 every ring is queued in this one call, so 3 rings give three RING blocks at
    // once. Otherwise each call queues one ring and restarts the timer while rings remain.
    while (m_ringing && m_ringsLeft > 0) {
        --m_ringsLeft;
        QByteArray bytes = line(QStringLiteral("RING"));
        // The +CLIP line follows a RING only after AT+CLIP=1.
        if (m_clip)
            bytes += line(QStringLiteral("+CLIP: ") + quoted(m_ringNumber) + u',' +
                          QString::number(clipType(m_ringNumber)) + QStringLiteral(",,,,0"));
        queueOutput(bytes);
        if (m_ringTimer.interval() > 0) {
            if (m_ringsLeft > 0)
                m_ringTimer.start();
            return;
        }
    }
}

void GsmModemSimulator::sendUnsolicited(const QString& text)
{
    queueOutput(line(text));
}

void GsmModemSimulator::sendRaw(const QByteArray& bytes)
{
    queueOutput(bytes);
}

void GsmModemSimulator::sendGarbage(int count)
{
    // The seed advances with each call, so successive bursts differ but the sequence repeats the
    // same way from a new simulator.
    QRandomGenerator generator(m_garbageSeed++);
    QByteArray bytes(std::max(count, 0), '\0');
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    queueOutput(bytes);
}

void GsmModemSimulator::setChunking(int pieceSize, int delayMs)
{
    // Negative values count as 0. A piece size of 0 means output isn't split by size.
    m_pieceSize = std::max(pieceSize, 0);
    m_pieceDelayMs = std::max(delayMs, 0);
}

void GsmModemSimulator::setListingInterruption(int afterMessage, const QString& text)
{
    m_interruptAfter = afterMessage;
    m_interruptLine = text;
}

void GsmModemSimulator::setListingTextInterruption(int message, const QString& text)
{
    m_textInterruptMessage = message;
    m_textInterruptLine = text;
}

void GsmModemSimulator::refuse(const QString& commandPrefix, const QString& answer, int times)
{
    // A rule without a placement is a refusal. times counts its uses; a negative count is never
    // decremented to 0, so that rule never runs out.
    m_commandRules.append({commandPrefix, answer, std::nullopt, times});
}

void GsmModemSimulator::addUnsolicitedAt(Placement placement, const QString& commandPrefix,
                                         const QString& text, int times)
{
    m_commandRules.append({commandPrefix, text, placement, times});
}

void GsmModemSimulator::clearCommandRules()
{
    m_commandRules.clear();
}

void GsmModemSimulator::cutOutputAt(qint64 offset, int delayMs)
{
    // The offset counts from the first byte of the next output queued.
    m_cutOffset = std::max<qint64>(offset, 0);
    m_cutText.clear();
    m_cutDelayMs = std::max(delayMs, 0);
}

void GsmModemSimulator::cutOutputAfter(const QByteArray& text, int delayMs)
{
    // An offset of -1 switches to searching for the text instead.
    m_cutOffset = -1;
    m_cutText = text;
    m_cutDelayMs = std::max(delayMs, 0);
}

void GsmModemSimulator::readMaster()
{
    char buffer[512];
    for (;;) {
        // Reads until the master has nothing more (EAGAIN or end) before any lines are parsed.
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count > 0) {
            m_input.append(buffer, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // EIO is treated as the client's close only after hangUntilReopened released the slave;
        // any other error just ends the reading.
        if (count < 0 && errno == EIO && m_hanging)
            restartAfterClose();
        break;
    }
    // A command line ends with CR; a LF after it and anything before "AT" is line noise.
    // After "AT+CMGS=" the bytes are the message's text, up to Ctrl+Z (send) or Esc (cancel).
    while (!m_input.isEmpty()) {
        if (m_textEntry) {
            takeSmsText();
            continue;
        }
        const qsizetype end = m_input.indexOf('\r');
        if (end < 0)
            break;
        QByteArray commandLine = m_input.left(end);
        m_input.remove(0, end + 1);
        // Removes LF bytes anywhere in the line, so the LF of a previous CR LF doesn't end up in
        // front of the next command.
        commandLine.replace("\n", "");
        // Searches an uppercase copy of the same length, so the offset fits the original;
        // "xxat+cmgf=1" runs as "at+cmgf=1".
        const qsizetype start = commandLine.toUpper().indexOf("AT");
        if (start >= 0)
            handleCommandLine(QString::fromUtf8(commandLine.mid(start)));
    }
    // Input without a CR in its first 1024 bytes is dropped whole.
    if (m_input.size() > MaxCommandLineLength)
        m_input.clear();
}

void GsmModemSimulator::takeSmsText()
{
    constexpr char ctrlZ = 26;
    constexpr char escape = 27;
    qsizetype end = 0;
    // The text runs to the first Ctrl+Z or Esc. Without one, all of the input so far is text and
    // entry goes on with the next read.
    while (end < m_input.size() && m_input.at(end) != ctrlZ && m_input.at(end) != escape)
        ++end;
    const QByteArray part = m_input.left(end);
    const bool finished = end < m_input.size();
    const char terminator = finished ? m_input.at(end) : '\0';
    // The terminator is removed together with the text.
    m_input.remove(0, finished ? end + 1 : end);
    QByteArray echo;
    for (const char byte : part) {
        // The LF of the command's CR LF ends the command line; it is not the text's.
        if (m_smsText.isEmpty() && byte == '\n' && std::exchange(m_lineFeedEndsCommand, false))
            continue;
        m_lineFeedEndsCommand = false;
        // Text past the limit is not stored but is still echoed.
        if (m_smsText.size() < MaxCommandLineLength)
            m_smsText.append(byte);
        // A CR inside the text starts its next line, and the modem prompts for it.
        echo += byte == '\r' ? QByteArray("\r\n> ") : (m_echo ? QByteArray(1, byte) : QByteArray());
    }
    queueOutput(echo);
    if (!finished)
        return;
    m_textEntry = false;
    // Esc cancels: the answer is OK and no message is recorded.
    if (terminator == escape) {
        queueOutput(ok);
        return;
    }
    // Message references run from 1 to 255, then wrap to 0.
    m_messageReference = (m_messageReference + 1) % 256;
    const SentSms sms{m_smsNumber, QString::fromUtf8(m_smsText)};
    m_sentSms.append(sms);
    m_smsText.clear();
    emit smsSent(sms.number, sms.text);
    queueOutput(line(QStringLiteral("+CMGS: %1").arg(m_messageReference)) + ok);
}

QByteArray GsmModemSimulator::startSmsText(const QString& argument)
{
    // The checks come in this order: locked SIM, then text mode, then number.
    if (isSimLocked())
        return cmsError(311);
    if (!m_textMode)
        return cmsError(304);
    // The number is the first comma field, unquoted: "\"+420123\",145" gives +420123.
    const QString number = unquoted(argument.section(u',', 0, 0));
    if (number.isEmpty())
        return cmsError(330);
    m_smsNumber = number;
    m_smsText.clear();
    m_textEntry = true;
    m_lineFeedEndsCommand = true;
    // The prompt is the whole answer; text entry begins with the next bytes read.
    return "\r\n> ";
}

void GsmModemSimulator::handleCommandLine(const QString& commandLine)
{
    // Each command is recorded and signalled even while the modem is silent or hanging.
    m_receivedCommands.append(commandLine);
    emit commandReceived(commandLine);
    if (m_silent || m_hanging)
        return;
    QByteArray echo;
    if (m_echo)
        echo = commandLine.toUtf8() + '\r';
    queueOutput(withCommandRules(commandLine, echo));
}

// The answer to a command line, with the rules that match it applied.
QByteArray GsmModemSimulator::withCommandRules(const QString& commandLine, const QByteArray& echo)
{
    QByteArray before;
    QByteArray inside;
    QByteArray after;
    std::optional<QString> refusal;
    for (CommandRule& rule : m_commandRules) {
        // A prefix is matched without regard to case against the whole line, "AT" included.
        if (rule.remaining == 0 || !commandLine.startsWith(rule.prefix, Qt::CaseInsensitive))
            continue;
        if (!rule.placement) {
            // Only the first matching refusal answers; later matching refusals keep their
            // remaining uses.
            if (refusal)
                continue;
            refusal = rule.line;
        } else {
            (*rule.placement == Placement::Before   ? before
             : *rule.placement == Placement::Inside ? inside
                                                    : after) += line(rule.line);
        }
        if (rule.remaining > 0)
            --rule.remaining;
    }
    // Rules whose count has reached 0 are dropped here.
    m_commandRules.removeIf([](const CommandRule& rule) { return rule.remaining == 0; });
    // mid(2) removes the "AT" before the body is executed.
    QByteArray answer = refusal ? line(*refusal) : execute(commandLine.mid(2));
    // The final result is the answer's last line, framed by CR LF on both sides.
    const qsizetype finalStart =
        answer.size() >= 4 ? answer.lastIndexOf("\r\n", answer.size() - 3) : -1;
    answer.insert(std::max<qsizetype>(finalStart, 0), inside);
    return echo + before + answer + after;
}

QByteArray GsmModemSimulator::execute(const QString& body)
{
    // Matching is done on an uppercase copy; the argument is later taken from body and keeps its
    // case.
    const QString command = body.toUpper();
    // A bare "AT", &W and Z change nothing and answer OK.
    if (command.isEmpty() || command == u"&W" || command == u"Z")
        return ok;
    if (command == u"E" || command == u"E0" || command == u"E1") {
        m_echo = command == u"E1";
        return ok;
    }
    if (command == u"&F" || command == u"&F0") {
        factoryDefaults();
        return ok;
    }
    if (command == u"H" || command == u"H0") {
        // While hang-up is ignored ATH still answers OK but the ringing goes on; +CHUP always
        // stops it.
        if (!m_hangUpIgnored) {
            m_ringing = false;
            m_ringTimer.stop();
        }
        return ok;
    }
    if (command == u"+CHUP") {
        m_ringing = false;
        m_ringTimer.stop();
        return ok;
    }
    if (!command.startsWith(u'+') && !command.startsWith(u'^'))
        return error;
    const qsizetype equals = body.indexOf(u'=');
    const bool query = command.endsWith(u'?');
    // "+CPIN?" gives the name "+CPIN" as a query, and "+CMGL=\"ALL\"" gives "+CMGL" with the
    // argument "\"ALL\"". A line containing '=' is never a query.
    const QString name = equals >= 0 ? command.left(equals) : command.chopped(query ? 1 : 0);
    const QString argument = equals >= 0 ? body.mid(equals + 1) : QString();
    return executeExtended(name, argument, query && equals < 0);
}

QByteArray GsmModemSimulator::executeExtended(const QString& name, const QString& argument,
                                              bool query)
{
    if (name == u"+CPIN")
        return query ? line(isSimLocked() ? QStringLiteral("+CPIN: SIM PIN")
                                          : QStringLiteral("+CPIN: READY")) +
                           ok
                     : enterPin(argument);
    if (name == u"+CREG")
        return query ? registrationReport() + ok : setRegistrationReports(argument);
    // +CGREG and +CEREG answer queries only; setting either gives ERROR.
    if ((name == u"+CGREG" || name == u"+CEREG") && query)
        return otherRegistrationReport(name);
    if (name == u"+CLIP" && !query) {
        // Any argument other than "1" switches CLIP off; +CMGF below works the same way for text
        // mode.
        m_clip = argument.trimmed() == u"1";
        return ok;
    }
    if (name == u"+CMGF" && !query) {
        m_textMode = argument.trimmed() == u"1";
        return ok;
    }
    if (name == u"+CPMS" && !query)
        return selectStorage(argument);
    // Accepted and ignored.
    if (name == u"^SSMSS" && !query)
        return ok;
    if (name == u"+CMGL")
        return listSms(argument);
    if (name == u"+CMGD" && !query)
        return deleteSms(argument);
    if (name == u"+CMGS" && !query)
        return startSmsText(argument);
    return error;
}

QByteArray GsmModemSimulator::enterPin(const QString& argument)
{
    // Entering a PIN while the SIM isn't locked is an error, and so is a wrong PIN; each gives its
    // own code.
    if (!isSimLocked())
        return cmeError(3);
    if (unquoted(argument) != m_pin)
        return cmeError(16);
    const Registration before = registration();
    m_pinEntered = true;
    QByteArray bytes = ok;
    // When reporting is on and unlocking changes the visible state, a +CREG line follows OK in the
    // same answer.
    if (m_registrationReportMode > 0 && registration() != before)
        bytes += line(QStringLiteral("+CREG: ") + registrationParameters());
    return bytes;
}

QByteArray GsmModemSimulator::setRegistrationReports(const QString& argument)
{
    bool valid = false;
    const int mode = argument.trimmed().toInt(&valid);
    // Non-numbers and modes outside 0 to 2 give ERROR and leave the mode unchanged.
    if (!valid || mode < 0 || mode > 2)
        return error;
    m_registrationReportMode = mode;
    return ok;
}

void GsmModemSimulator::setOtherRegistration(const QString& name, std::optional<int> stat)
{
    (name.compare(u"+CEREG", Qt::CaseInsensitive) == 0 ? m_lteRegistration : m_packetRegistration) =
        stat;
}

// ",<lac>,<ci>" (",<tac>,<ci>" for LTE), and ",<AcT>" in the fullest form.
QString GsmModemSimulator::locationFields(const QString& name) const
{
    if (m_registrationForm == RegistrationForm::Plain)
        return {};
    const bool lte = name == u"+CEREG";
    // The cell field is 8 hex digits for LTE and 4 otherwise.
    QString fields =
        lte ? QStringLiteral(",\"1A2B\",\"01A2B3C4\"") : QStringLiteral(",\"1A2B\",\"3C4D\"");
    if (m_registrationForm == RegistrationForm::LocationAndTechnology)
        fields += lte ? QStringLiteral(",7") : QStringLiteral(",2");
    return fields;
}

// "<stat>", and in mode 2 while registered (or in a fuller form) also the location area and cell.
QString GsmModemSimulator::registrationParameters() const
{
    const Registration state = registration();
    const bool registered = state == Registration::Home || state == Registration::Roaming;
    // A fuller form always adds the location, whatever the report mode or state.
    if (m_registrationForm != RegistrationForm::Plain)
        return QString::number(int(state)) + locationFields(QStringLiteral("+CREG"));
    // The plain form adds the location only in mode 2 while the state is Home or Roaming, giving
    // "<stat>,\"1A2B\",\"3C4D\"".
    return QString::number(int(state)) + (m_registrationReportMode == 2 && registered
                                              ? QStringLiteral(",\"1A2B\",\"3C4D\"")
                                              : QString());
}

// The answer to "AT+CREG?": the report mode first, then the state.
QByteArray GsmModemSimulator::registrationReport() const
{
    // In mode 2, plain form and registered, this gives "+CREG: 2,<stat>,\"1A2B\",\"3C4D\"".
    return line(QStringLiteral("+CREG: ") + QString::number(m_registrationReportMode) + u',' +
                registrationParameters());
}

QByteArray GsmModemSimulator::otherRegistrationReport(const QString& name) const
{
    const std::optional<int> stat = name == u"+CEREG" ? m_lteRegistration : m_packetRegistration;
    if (!stat)
        return error;
    // The mode is always reported as 0, and the state reads 0 while the SIM is locked.
    const int state = isSimLocked() ? 0 : *stat;
    return line(name + QStringLiteral(": 0,") + QString::number(state) + locationFields(name)) + ok;
}

void GsmModemSimulator::emitRegistrationChange(Registration before)
{
    // An unsolicited line goes out only when reporting is on and the visible state changed.
    if (m_registrationReportMode > 0 && registration() != before)
        sendUnsolicited(QStringLiteral("+CREG: ") + registrationParameters());
}

void GsmModemSimulator::setStrictStorage(bool strict)
{
    m_strictStorage = strict;
    // Strict storage starts on ME, which holds no messages; otherwise storage starts on SM.
    m_storage = strict ? QStringLiteral("ME") : QStringLiteral("SM");
}

// "AT+CPMS=<mem1>[,<mem2>[,<mem3>]]": the first is the storage listed and deleted from. The
// messages lie on the SIM; the phone's memory "ME" holds none, "MT" is both.
QByteArray GsmModemSimulator::selectStorage(const QString& argument)
{
    const QString first = argument.section(u',', 0, 0).trimmed();
    // Whether the name was quoted is judged before unquoting, so strict storage rejects a bare SM.
    const bool quotedName = first.size() >= 2 && first.startsWith(u'"') && first.endsWith(u'"');
    const QString memory = unquoted(first).toUpper();
    static const QStringList memories{QStringLiteral("SM"), QStringLiteral("ME"),
                                      QStringLiteral("MT")};
    if ((m_strictStorage && !quotedName) || !memories.contains(memory))
        return cmsError(302);
    m_storage = memory;
    // ME counts 0 messages, SM and MT count all stored messages, and the same pair repeats for all
    // three memories; with 3 stored this gives "+CPMS: 3,<capacity>,3,<capacity>,3,<capacity>".
    const int used = memory == u"ME" ? 0 : int(m_sms.size());
    return line(QStringLiteral("+CPMS: %1,%2,%1,%2,%1,%2").arg(used).arg(SmsCapacity)) + ok;
}

QByteArray GsmModemSimulator::listSms(const QString& argument)
{
    if (isSimLocked())
        return cmsError(311);
    // ME holds no messages, so the listing is a bare OK.
    if (m_storage == u"ME")
        return ok;
    if (!m_textMode)
        return listSmsAsPdu(argument);
    const QString filter =
        argument.isEmpty() ? QStringLiteral("REC UNREAD") : unquoted(argument).toUpper();
    return listing(
        [&filter](const StoredSms& sms) { return filter == u"ALL" || sms.status == filter; },
        [](const StoredSms& sms) {
            QString header = QStringLiteral("+CMGL: ") + QString::number(sms.index) + u',' +
                             quoted(sms.status) + u',' + quoted(sms.sender) + QStringLiteral(",,");
            if (!sms.timeStamp.isEmpty())
                header += quoted(sms.timeStamp);
            return std::pair(header.toUtf8(), textAsListed(sms));
        });
}

// "+CMGL: <index>,<stat>,,<length>" and the PDU; the filter is a number (4: all).
QByteArray GsmModemSimulator::listSmsAsPdu(const QString& argument)
{
    static const QStringList statuses{QStringLiteral("REC UNREAD"), QStringLiteral("REC READ"),
                                      QStringLiteral("STO UNSENT"), QStringLiteral("STO SENT")};
    bool valid = false;
    // An empty argument counts as 0; an invalid one gives an error.
    const int filter = argument.isEmpty() ? 0 : argument.trimmed().toInt(&valid);
    if (!argument.isEmpty() && (!valid || filter < 0 || filter > 4))
        return cmsError(304);
    return listing(
        [filter](const StoredSms& sms) {
            // The filter is a status's position in the list: 0 unread, 1 read, 2 unsent, 3 sent,
            // and 4 for all. A status outside the list is -1 and passes only filter 4.
            return filter == 4 || statuses.indexOf(sms.status) == filter;
        },
        [](const StoredSms& sms) {
            int length = 0;
            const QByteArray pdu = pduOf(sms, &length);
            return std::pair(QStringLiteral("+CMGL: %1,%2,,%3")
                                 .arg(sms.index)
                                 .arg(statuses.indexOf(sms.status))
                                 .arg(length)
                                 .toUtf8(),
                             pdu);
        });
}

// The messages that pass the filter, each a header line and its text line, with the lines
// slipped in as the faults ask; an unread message is read from now on.
QByteArray GsmModemSimulator::listing(
    const std::function<bool(const StoredSms&)>& listed,
    const std::function<std::pair<QByteArray, QByteArray>(const StoredSms&)>& entry)
{
    QByteArray bytes = "\r\n";
    int count = 0;
    // The interruption line goes in once the count of listed messages equals m_interruptAfter; a
    // value of 0 puts it before the first message.
    const auto interrupt = [&] {
        if (count == m_interruptAfter)
            bytes += line(m_interruptLine);
    };
    interrupt();
    for (StoredSms& sms : m_sms) {
        if (!listed(sms))
            continue;
        const auto [header, text] = entry(sms);
        bytes += header + "\r\n";
        // The text interruption counts messages from 1 and falls between that message's header and
        // its text.
        if (count + 1 == m_textInterruptMessage)
            bytes += line(m_textInterruptLine);
        bytes += text + "\r\n";
        // Listing marks unread messages as read, so a second default listing finds none of them.
        if (sms.status == u"REC UNREAD")
            sms.status = QStringLiteral("REC READ");
        ++count;
        interrupt();
    }
    // When nothing was added, the answer is a bare OK; otherwise it is the leading CR LF, the
    // entries and OK.
    return bytes.size() == 2 ? ok : bytes + ok;
}

QByteArray GsmModemSimulator::deleteSms(const QString& argument)
{
    bool valid = false;
    const int index = argument.section(u',', 0, 0).trimmed().toInt(&valid);
    // Only the first field is read. An index outside 1 to SmsCapacity, or ME storage, gives an
    // error, while a valid index with no message still answers OK.
    if (!valid || index < 1 || index > SmsCapacity || m_storage == u"ME")
        return cmsError(321);
    m_sms.removeIf([index](const StoredSms& sms) { return sms.index == index; });
    return ok;
}

void GsmModemSimulator::factoryDefaults()
{
    // The storage is reset through setStrictStorage, which keeps the strictness and picks its
    // starting memory.
    m_echo = true;
    m_registrationReportMode = 0;
    m_clip = false;
    m_textMode = false;
    setStrictStorage(m_strictStorage);
}

QList<QByteArray> GsmModemSimulator::splitIntoPieces(const QByteArray& bytes, int pieceSize,
                                                     bool splitLineEnds)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    if (splitLineEnds) {
        // Each part ends just after the CR of a CR LF, so the LF starts the next part:
        // "\r\nOK\r\n" becomes "\r", "\nOK\r" and "\n".
        for (qsizetype cr = bytes.indexOf("\r\n"); cr >= 0; cr = bytes.indexOf("\r\n", cr + 1)) {
            parts.append(bytes.mid(start, cr + 1 - start));
            start = cr + 1;
        }
    }
    parts.append(bytes.mid(start));
    QList<QByteArray> pieces;
    for (const QByteArray& part : std::as_const(parts)) {
        // A piece size of 0 keeps each part whole, and an empty part adds no pieces.
        const qsizetype size = pieceSize > 0 ? pieceSize : std::max<qsizetype>(part.size(), 1);
        for (qsizetype offset = 0; offset < part.size(); offset += size)
            pieces.append(part.mid(offset, size));
    }
    return pieces;
}

void GsmModemSimulator::queueOutput(const QByteArray& bytes)
{
    // Output is dropped when it is empty or the port is closed.
    if (bytes.isEmpty() || m_master < 0)
        return;
    const qsizetype cut = takeCutPosition(bytes);
    // A cut inside the bytes ends the first half with the cut's pause. A cut at the very end
    // pauses after all the bytes.
    if (cut > 0 && cut < bytes.size()) {
        queuePieces(bytes.left(cut), m_cutDelayMs);
        queuePieces(bytes.mid(cut), m_pieceDelayMs);
    } else {
        queuePieces(bytes, cut == bytes.size() ? m_cutDelayMs : m_pieceDelayMs);
    }
    // Writing starts at once; any rest waits for the write notifier or the piece timer.
    writePieces();
}

// Where the pending cut falls in these bytes (-1: not in them); the cut is used up there.
qsizetype GsmModemSimulator::takeCutPosition(const QByteArray& bytes)
{
    qsizetype position = -1;
    if (m_cutOffset >= 0) {
        // The offset counts across outputs: an offset of 10 with 4 bytes queued leaves 6 for the
        // next output.
        if (m_cutOffset <= bytes.size()) {
            position = m_cutOffset;
            m_cutOffset = -1;
        } else {
            m_cutOffset -= bytes.size();
        }
    } else if (!m_cutText.isEmpty()) {
        const qsizetype found = bytes.indexOf(m_cutText);
        if (found >= 0) {
            // The cut falls right after the found text.
            position = found + m_cutText.size();
            m_cutText.clear();
        }
    }
    return position;
}

void GsmModemSimulator::queuePieces(const QByteArray& bytes, int pauseAfterLast)
{
    if (bytes.isEmpty())
        return;
    for (const QByteArray& piece : splitIntoPieces(bytes, m_pieceSize, m_splitLineEnds))
        m_pieces.append({piece, m_pieceDelayMs});
    m_pieces.last().pauseAfter = pauseAfterLast;
}

void GsmModemSimulator::writePieces()
{
    // Writing stops while a pause runs; the timer's timeout calls writePieces again.
    while (!m_pieces.isEmpty() && !m_pieceTimer.isActive()) {
        QByteArray& piece = m_pieces.front().bytes;
        const ssize_t written = ::write(m_master, piece.constData(), size_t(piece.size()));
        if (written < 0 && errno == EINTR)
            continue;
        // EAGAIN writes nothing, leaving the piece for the write notifier; any other error drops
        // all queued output.
        if (written < 0 && errno != EAGAIN) {
            m_pieces.clear();
            break;
        }
        if (written > 0) {
            piece.remove(0, written);
            m_writtenBytes += written;
        }
        if (!piece.isEmpty()) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        const int pause = m_pieces.front().pauseAfter;
        m_pieces.removeFirst();
        // A pause is started only when more pieces follow.
        if (pause > 0 && !m_pieces.isEmpty())
            m_pieceTimer.start(pause);
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    // outputWritten is emitted only once the whole queue has been written.
    if (m_pieces.isEmpty())
        emit outputWritten();
}
