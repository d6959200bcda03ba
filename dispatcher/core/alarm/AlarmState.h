#pragma once

#include <QObject>

class QTimer;

// The visual alarm of the console. quiet → alarm (a new emergency call or error message for this
// computer) → acknowledged (the operator switched to the program) → quiet (the next blink tick).
// The window carries out what the signals ask; the blink tick and the activation are plain calls,
// so the whole sequence runs without a display and without waiting for the timer.
class AlarmState : public QObject
{
    Q_OBJECT

public:
    enum class Phase
    {
        Quiet,
        Alarm,
        Acknowledged
    };

    static constexpr int blinkIntervalMs = 1500;
    static constexpr int SC_MINIMIZE = 61472; // the window's LastSysCommand for "minimised"
    static constexpr int quietIcon = 0;
    static constexpr int alarmIcon = 1;

    explicit AlarmState(QObject* parent = nullptr);

    QTimer* TmrMsgBlink() const { return tmrMsgBlink_; }
    bool AlarmActive() const { return alarmActive_; }
    int appIcon() const { return appIcon_; }
    Phase phase() const;

    // lastSysCommand: the window's last minimise/maximise/restore command.
    void StartAlarm(int lastSysCommand);
    void TmrMsgBlinkTimer();
    // The application became the active one; acknowledges a blinking alarm.
    void ApplicationActivated();
    // The call the alarm was for has been taken: the alarm ends at once, as at the next tick
    // after an acknowledgement.
    void StopAlarm();

signals:
    void maximizeRequested();
    void appIconRequested(int picture);
    void flashRequested();

private:
    void SetAppIcon(int picture);

    QTimer* tmrMsgBlink_;
    bool alarmActive_ = false;
    int appIcon_ = quietIcon;
};
