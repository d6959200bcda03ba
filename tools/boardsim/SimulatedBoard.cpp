#include "SimulatedBoard.h"

#include "UsbSimProtocol.h"

#include <QLocalSocket>
#include <QRegularExpression>

SimulatedBoard::SimulatedBoard(const QString& serial, const QString& description,
                               bool answersCommands, QObject* parent)
    : QObject(parent), m_serial(serial), m_description(description),
      m_answersCommands(answersCommands), m_replyTimer(this)
{
    m_clock.start();
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, &SimulatedBoard::sendDueReplies);
}

void SimulatedBoard::attach(QLocalSocket* host)
{
    m_host = host;
    m_lines = BoardLines{true, false, false, 0};
    m_command.clear();
    sendModemStatus();
}

void SimulatedBoard::detach()
{
    m_host = nullptr;
    m_lines.open = false;
    m_pending.clear();
    m_replyTimer.stop();
}

void SimulatedBoard::setPresent(bool present)
{
    m_present = present;
    if (!present && m_host) {
        QLocalSocket* host = m_host;
        detach();
        host->abort(); // like pulling the plug: nothing more gets through
    }
}

void SimulatedBoard::receive(const QByteArray& bytes)
{
    for (const char byte : bytes) {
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
    m_lines.rts = lines & UsbSimProtocol::RtsBit;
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
    m_replyDelay = qMax(0, milliseconds);
    sendDueReplies();
}

void SimulatedBoard::setAnswer(BoardAnswer answer, const QString& command)
{
    if (command.isEmpty()) {
        m_answer = answer;
        m_commandAnswers.clear();
    } else {
        m_commandAnswers.insert(command.trimmed().toUpper(), answer);
    }
}

void SimulatedBoard::setCtsBit(bool set)
{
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
        if (key == command || (key.endsWith(u'*') && command.startsWith(key.chopped(1))))
            return it.value();
    }
    return m_answer;
}

void SimulatedBoard::handleCommand(const QByteArray& line)
{
    const QString command = QString::fromLatin1(line).trimmed().toUpper();
    if (command.isEmpty())
        return;
    m_log.append(QString::fromLatin1(line));
    if (!m_answersCommands)
        return;
    switch (answerFor(command)) {
    case BoardAnswer::Silent:
        return;
    case BoardAnswer::Error:
        queueReply("ERR\r\n");
        return;
    case BoardAnswer::Normal:
        queueReply(reply(command).toLatin1() + "\r\n");
        return;
    }
}

// The board's own replies to the dispatcher's and the setup tool's commands.
QString SimulatedBoard::reply(const QString& command)
{
    static const QStringList plainCommands = {
        QStringLiteral("AT"),       QStringLiteral("ATA"),        QStringLiteral("AT@AUTO"),
        QStringLiteral("AT@NORM"),  QStringLiteral("AT@DEFAULT"), QStringLiteral("AT@TYPE0"),
        QStringLiteral("AT@TYPE1"), QStringLiteral("AT@TYPG0"),   QStringLiteral("AT@TYPG1"),
        QStringLiteral("AT@GLW0"),  QStringLiteral("AT@GLW1")};
    static const QRegularExpression time(QStringLiteral("^AT@TIME\\d\\d$"));
    static const QRegularExpression parameter(QStringLiteral("^AT@P(0[1-9]|1[0-6]).+$"));
    static const QString ok = QStringLiteral("OK");

    if (command == QLatin1String("AT@RESET"))
        return QStringLiteral("RESET");
    if (command == QLatin1String("AT@MOD?"))
        return QString::number(m_mode) + ok;
    if (command == QLatin1String("AT@MOD0") || command == QLatin1String("AT@MOD1")) {
        m_mode = command.back().digitValue();
        return ok;
    }
    if (plainCommands.contains(command) || time.match(command).hasMatch() ||
        parameter.match(command).hasMatch() || command.startsWith(QLatin1String("ATDE")))
        return ok;
    return QStringLiteral("ERR");
}

void SimulatedBoard::queueReply(const QByteArray& bytes)
{
    m_pending.append({m_clock.elapsed(), bytes});
    sendDueReplies();
}

void SimulatedBoard::sendDueReplies()
{
    m_replyTimer.stop();
    const qint64 now = m_clock.elapsed();
    while (!m_pending.isEmpty() && m_pending.first().arrivedMs + m_replyDelay <= now)
        send(m_pending.takeFirst().bytes);
    if (!m_pending.isEmpty())
        m_replyTimer.start(int(m_pending.first().arrivedMs + m_replyDelay - now));
}
