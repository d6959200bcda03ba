/*
 * Models one board behind a simulated USB serial link. Once AT@# has started the loader, bytes
 * from the host go to it; before that, they build CR-terminated command lines, which are logged
 * and, on boards that answer commands, answered as the configured BoardAnswer says. Each reply is
 * queued with the time its command arrived and sent once the reply delay has passed, and a
 * single-shot timer wakes for the earliest reply still waiting. attach and detach bind the board
 * to one host socket; without a host, sends fail and no reply stays queued.
 */
#include "SimulatedBoard.h"

#include "UsbSimProtocol.h"

#include <QLocalSocket>
#include <QRegularExpression>

SimulatedBoard::SimulatedBoard(const QString& serial, const QString& description,
                               bool answersCommands, QObject* parent)
    : QObject(parent), m_serial(serial), m_description(description),
      m_answersCommands(answersCommands), m_replyTimer(this)
{
    // This clock times the reply delays and the RTS changes, counting from the board's creation.
    m_clock.start();
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, &SimulatedBoard::sendDueReplies);
}

void SimulatedBoard::attach(QLocalSocket* host)
{
    m_host = host;
    m_lines = BoardLines{true, false, false, 0};
    // A half-received command from an earlier host is discarded.
    m_command.clear();
    // The new host learns the current modem status, including CTS, straight away.
    sendModemStatus();
}

void SimulatedBoard::detach()
{
    m_host = nullptr;
    m_lines.open = false;
    // Queued replies are dropped so that none of them reaches a later host.
    m_pending.clear();
    m_replyTimer.stop();
}

void SimulatedBoard::setPresent(bool present)
{
    m_present = present;
    if (!present && m_host) {
        QLocalSocket* host = m_host;
        detach();
        // detach runs first, so when abort fires disconnected, dropClient finds no board bound to
        // this socket.
        host->abort(); // like pulling the plug: nothing more gets through
    }
}

void SimulatedBoard::receive(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        // In loader mode every byte, CR included, goes to the loader, and its answers take the
        // same reply delay as command replies.
        if (m_loader.isActive()) {
            const QByteArray answer = m_loader.take(byte);
            if (!answer.isEmpty())
                queueReply(answer);
            continue;
        }
        if (byte == '\r') {
            const QByteArray line = m_command;
            m_command.clear();
            handleCommand(line);
        } else if (byte != '\n' && m_command.size() < MaxCommandLength) {
            m_command.append(byte);
        }
    }
}

void SimulatedBoard::setControlLines(quint8 lines)
{
    m_lines.dtr = lines & UsbSimProtocol::DtrBit;
    const bool rts = lines & UsbSimProtocol::RtsBit;
    // The first call is always recorded, so the list starts with the initial state; for example,
    // RTS false, false, true gives two entries.
    if (rts != m_lines.rts || m_rtsChanges.isEmpty())
        m_rtsChanges.append({m_clock.elapsed(), rts});
    m_lines.rts = rts;
}

void SimulatedBoard::setBaudRate(quint32 rate)
{
    m_lines.baudRate = rate;
}

void SimulatedBoard::purge(quint8 what)
{
    if (what & UsbSimProtocol::PurgeReceive) {
        m_pending.clear();
        m_replyTimer.stop();
    }
    if (what & UsbSimProtocol::PurgeTransmit)
        m_command.clear();
}

bool SimulatedBoard::send(const QByteArray& bytes)
{
    if (!m_host)
        return false;
    m_host->write(UsbSimProtocol::encode(UsbSimProtocol::Data, bytes));
    m_host->flush();
    return true;
}

void SimulatedBoard::setReplyDelay(int milliseconds)
{
    // A negative delay counts as 0. Replies that are due under the new delay go out at once, and
    // the timer is re-armed for the rest.
    m_replyDelay = qMax(0, milliseconds);
    sendDueReplies();
}

void SimulatedBoard::setAnswer(BoardAnswer answer, const QString& command)
{
    if (command.isEmpty()) {
        m_answer = answer;
        m_commandAnswers.clear();
    } else {
        // The key is normalised the same way handleCommand normalises commands, so matching
        // ignores case and surrounding spaces.
        m_commandAnswers.insert(command.trimmed().toUpper(), answer);
    }
}

void SimulatedBoard::setCtsBit(bool set)
{
    // Only the CTS bit changes; the other modem status bits keep their values.
    m_modemStatus = set ? (m_modemStatus | UsbSimProtocol::CtsBit)
                        : (m_modemStatus & ~quint32(UsbSimProtocol::CtsBit));
    sendModemStatus();
}

void SimulatedBoard::sendModemStatus()
{
    if (!m_host)
        return;
    m_host->write(UsbSimProtocol::encode(UsbSimProtocol::ModemStatus,
                                         UsbSimProtocol::encodeUInt32(m_modemStatus)));
    m_host->flush();
}

BoardAnswer SimulatedBoard::answerFor(const QString& command) const
{
    for (auto it = m_commandAnswers.cbegin(); it != m_commandAnswers.cend(); ++it) {
        const QString& key = it.key();
        // A key ending in * matches by prefix; for example, "AT@P*" matches "AT@P01=5" because
        // chopped(1) leaves "AT@P". With no match, the board-wide answer applies.
        if (key == command || (key.endsWith(u'*') && command.startsWith(key.chopped(1))))
            return it.value();
    }
    return m_answer;
}

void SimulatedBoard::handleCommand(const QByteArray& line)
{
    // Matching uses the trimmed, upper-case form, while the log keeps the raw line. Blank lines
    // are neither logged nor answered.
    const QString command = QString::fromLatin1(line).trimmed().toUpper();
    if (command.isEmpty())
        return;
    m_log.append(QString::fromLatin1(line));
    // A device that does not answer commands still logs them, but never replies.
    if (!m_answersCommands)
        return;
    switch (answerFor(command)) {
    case BoardAnswer::Silent:
        return;
    case BoardAnswer::Error:
        queueReply("ERR\r\n");
        return;
    case BoardAnswer::Normal:
        // Example: "at@mod?" on a board whose mode is 1 queues "1OK\r\n".
        queueReply(reply(command).toLatin1() + "\r\n");
        return;
    }
}

// The board's own replies to the dispatcher's and the setup tool's commands.
QString SimulatedBoard::reply(const QString& command)
{
    static const QStringList plainCommands = {QStringLiteral("AT"),      QStringLiteral("ATA"),
                                              QStringLiteral("AT@AUTO"), QStringLiteral("AT@NORM"),
                                              QStringLiteral("AT@GLW0"), QStringLiteral("AT@GLW1")};
    static const QRegularExpression time(QStringLiteral("^AT@TIME\\d\\d$"));
    static const QString ok = QStringLiteral("OK");

    if (command == QLatin1String("AT@RESET"))
        return QStringLiteral("RESET");
    if (command == QLatin1String("AT@MOD?"))
        return QString::number(mode()) + ok;
    if (command == QLatin1String("AT@OGRIE"))
        return QStringLiteral("WAIT RTS"); // records what comes in while RTS is cleared
    if (command == QLatin1String("AT@#")) {
        // After this, bytes that follow the CR are already the loader's, because receive checks
        // isActive for each byte. The OK is still queued as a normal reply.
        m_loader.begin(); // the bytes that follow are the loader's
        return ok;
    }
    if (command == QLatin1String("AT@DEFAULT")) {
        m_parameters.restoreFactoryValues();
        return ok;
    }
    // Parameter commands are checked before the plain list; a value the parameters reject is
    // answered with ERR.
    if (BoardParameters::isParameterCommand(command))
        return m_parameters.apply(command) ? ok : QStringLiteral("ERR");
    // AT@TIME must be followed by exactly two digits, while anything that begins with ATDE is
    // accepted.
    if (plainCommands.contains(command) || time.match(command).hasMatch() ||
        command.startsWith(QLatin1String("ATDE")))
        return ok;
    return QStringLiteral("ERR");
}

void SimulatedBoard::queueReply(const QByteArray& bytes)
{
    // The delay is measured from when the command arrived, not from when its reply was queued.
    m_pending.append({m_clock.elapsed(), bytes});
    sendDueReplies();
}

void SimulatedBoard::sendDueReplies()
{
    // With one delay for every reply and replies queued in arrival order, the first pending reply
    // is always the earliest one due.
    m_replyTimer.stop();
    const qint64 now = m_clock.elapsed();
    // A reply is removed even when send fails because no host is attached.
    while (!m_pending.isEmpty() && m_pending.first().arrivedMs + m_replyDelay <= now)
        send(m_pending.takeFirst().bytes);
    if (!m_pending.isEmpty())
        m_replyTimer.start(int(m_pending.first().arrivedMs + m_replyDelay - now));
}
