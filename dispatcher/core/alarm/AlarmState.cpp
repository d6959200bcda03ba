/*
 * Keeps the visual alarm as a flag plus one repeating blink timer. StartAlarm raises both, each
 * tick asks for a flash while the flag holds, and ApplicationActivated clears the flag. The next
 * tick after that stops the timer and restores the quiet icon.
 */
#include "AlarmState.h"

#include <QTimer>

AlarmState::AlarmState(QObject* parent) : QObject(parent), tmrMsgBlink_(new QTimer(this))
{
    tmrMsgBlink_->setObjectName(QStringLiteral("TmrMsgBlink"));
    tmrMsgBlink_->setInterval(blinkIntervalMs);
    connect(tmrMsgBlink_, &QTimer::timeout, this, &AlarmState::TmrMsgBlinkTimer);
}

AlarmState::Phase AlarmState::phase() const
{
    // A stopped timer means Quiet whatever the flag says; a running timer with the flag cleared is
    // the acknowledged wait for the next tick.
    if (!tmrMsgBlink_->isActive())
        return Phase::Quiet;
    return alarmActive_ ? Phase::Alarm : Phase::Acknowledged;
}

void AlarmState::StartAlarm(int lastSysCommand)
{
    if (lastSysCommand == SC_MINIMIZE)
        emit maximizeRequested();
    SetAppIcon(alarmIcon);
    alarmActive_ = true;
    emit flashRequested();
    // A second alarm keeps the running blink rhythm instead of restarting it.
    if (!tmrMsgBlink_->isActive())
        tmrMsgBlink_->start();
}

void AlarmState::TmrMsgBlinkTimer()
{
    if (alarmActive_) {
        emit flashRequested();
        return;
    }
    tmrMsgBlink_->stop();
    SetAppIcon(quietIcon);
}

void AlarmState::ApplicationActivated()
{
    if (tmrMsgBlink_->isActive())
        alarmActive_ = false;
}

void AlarmState::StopAlarm()
{
    alarmActive_ = false;
    tmrMsgBlink_->stop();
    SetAppIcon(quietIcon);
}

void AlarmState::SetAppIcon(int picture)
{
    appIcon_ = picture;
    emit appIconRequested(picture);
}
