/*
 * Drives the parameter write and the default reset as a step machine advanced one poll at a time:
 * a start drains the link and sends the first command, and each poll reads into the link's
 * RxBuffer and either sends the next command on "OK\r\n", ends the dialogue, or waits.
 */
#include "ParameterWrite.h"

#include "ParvelLink.h"
#include "ReplyFraming.h"

#include <QElapsedTimer>

namespace {

const QByteArray Ok = QByteArrayLiteral("OK\r\n");
const QByteArray Err = QByteArrayLiteral("ERR\r\n");

qint64 steadyMilliseconds()
{
    // Started on the first call, so times count from then; only differences between them are used.
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

QString stepName(int step)
{
    return QStringLiteral("P%1").arg(step, 2, 10, QLatin1Char('0'));
}

} // namespace

ParameterWrite::ParameterWrite(ParvelLink& link, MonotonicClock clock)
    : m_link(link), m_clock(clock ? std::move(clock) : MonotonicClock(steadyMilliseconds))
{
}

QString ParameterWrite::refusalText(int step)
{
    return QStringLiteral("Error value - ") + stepName(step);
}

void ParameterWrite::send(const QByteArray& command)
{
    m_link.LastSendOk = m_link.SendText(command);
    // The reply timeout starts after the send, even a failed one.
    m_sentAt = m_clock();
}

void ParameterWrite::startWrite(const ParameterTable::Choice& choice)
{
    // Discarding stale bytes first keeps an earlier reply from being taken as the answer to
    // AT@NORM.
    m_link.DrainReceiveQueue();
    m_choice = choice;
    m_step = 0;
    m_state = State::Writing;
    send(ParameterTable::commandForStep(0, m_choice));
}

void ParameterWrite::startDefault()
{
    m_link.DrainReceiveQueue();
    m_state = State::Resetting;
    send(ParameterTable::DefaultCommand);
}

void ParameterWrite::stop()
{
    m_state = State::Idle;
}

ParameterWrite::Outcome ParameterWrite::fail(const QString& text)
{
    m_state = State::Idle;
    m_link.RxBuffer.clear();
    return {true, text};
}

ParameterWrite::Outcome ParameterWrite::poll()
{
    if (m_state == State::Idle)
        return {};
    // A command that did not reach the board gets no reply: say so at once.
    if (!m_link.LastSendOk || m_link.linkLost())
        return fail(ParvelLink::openFailureText(m_link.chosenSerial(),
                                                ParvelLink::OpenFailure::NotConnected) +
                    QStringLiteral(" - ") + stepName(m_step));
    m_link.RxBuffer += m_link.ReceiveText();
    // The complete reply is checked before the timeout, so a reply read in the tick that times out
    // still counts.
    if (ReplyFraming::isComplete(m_link.RxBuffer))
        return replyArrived();
    if (ReplyFraming::isOverlong(m_link.RxBuffer))
        return fail(QStringLiteral("Reply from Ondrix too long - ") + stepName(m_step));
    if (m_clock() - m_sentAt >= ReplyTimeoutMs)
        return fail(QStringLiteral("No reply from Ondrix - ") + stepName(m_step));
    return {};
}

ParameterWrite::Outcome ParameterWrite::replyArrived()
{
    const QByteArray reply = m_link.RxBuffer;
    if (reply == Err)
        return fail(refusalText(m_step));
    // The buffer is compared whole: "OK\r\nOK\r\n" read in one tick is unexpected, not two OKs.
    if (reply != Ok)
        return fail(QStringLiteral("Unexpected reply from Ondrix - ") + stepName(m_step) +
                    QStringLiteral(": ") + ReplyFraming::printable(reply));
    m_link.RxBuffer.clear();
    // Writing sends steps 0 to 19, twenty commands, and ends on the OK to step 19; a reset ends on
    // its single OK.
    if (m_state == State::Resetting || m_step == ParameterTable::LastStep) {
        m_state = State::Idle;
        return {true, {}};
    }
    ++m_step;
    send(ParameterTable::commandForStep(m_step, m_choice));
    return {};
}
