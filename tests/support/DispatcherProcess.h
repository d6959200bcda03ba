#pragma once

#include <QMap>
#include <QProcess>
#include <QString>

#include <optional>

// The dispatcher program run by a test: offscreen, printing its event list, its folders and
// devices given through the environment. It dies with the test, should the test die.
class DispatcherProcess
{
public:
    // environment: variables set on top of this process's own (MOVEXA_HOME, MOVEXA_DATABASE...).
    DispatcherProcess(const QString& program, const QMap<QString, QString>& environment);
    // Still running: stopped as a service stop does, killed when that takes too long.
    ~DispatcherProcess();
    DispatcherProcess(const DispatcherProcess&) = delete;
    DispatcherProcess& operator=(const DispatcherProcess&) = delete;

    // Whether the text appeared in its output (both channels) within the time.
    bool waitForEvent(const QString& text, int timeoutMs = 20000);
    const QString& output() const { return output_; }
    bool isRunning() const { return process_.state() == QProcess::Running; }

    // The exit code once it ended by itself; none while it runs.
    std::optional<int> waitForExit(int timeoutMs = 20000);
    // As the operating system ends it: no closing, no clean-up.
    void kill();
    // As Ctrl+C or a service stop does: the window closes the normal way. True on a clean exit.
    bool stop();

private:
    QProcess process_;
    QString output_;
};
