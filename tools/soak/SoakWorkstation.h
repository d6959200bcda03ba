#pragma once

#include "SoakFigures.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QLocalSocket>
#include <QObject>
#include <QProcess>
#include <QQueue>

#include <functional>

// One dispatcher of a soak run: its process, what its trace says it alarmed, its operator's
// commands (SoakControl) and its use of the machine. Its whole output goes to a file beside its
// data folder, for reading after a failure.
class SoakWorkstation : public QObject
{
    Q_OBJECT

public:
    struct Down
    {
        qint64 fromMs = 0; // wall clock, ms since 1970
        qint64 toMs = 0;   // 0 while still down
    };

    SoakWorkstation(const QString& name, const QString& program, const QProcessEnvironment& env,
                    const QString& outputPath, QObject* parent = nullptr);
    ~SoakWorkstation() override;

    QString name() const { return name_; }
    void start();
    // As the operating system kills it: no closing. Counted as down from now.
    void kill();
    // As a service stop does; true when it ended by itself with exit code 0.
    bool stop(int timeoutMs);

    bool isRunning() const { return process_.state() == QProcess::Running; }
    // Its window is up (the trace said so) since the last start.
    bool isReady() const { return ready_; }
    qint64 pid() const { return process_.processId(); }
    int restarts() const { return restarts_; }
    qint64 startedAtMs() const { return startedAtMs_; } // wall clock of the last start

    // The first time (wall clock ms) its trace showed the emergency call of that key alarmed.
    qint64 alarmedAt(qint64 idVolani) const { return alarmedAt_.value(idVolani, 0); }
    // Whether it was down at any moment of [fromMs, toMs].
    bool wasDownDuring(qint64 fromMs, qint64 toMs) const;
    // Exits nobody asked for, as text.
    const QStringList& unexpectedExits() const { return unexpectedExits_; }

    // Sends one operator command; done gets the answer line ("ERR …" when none came).
    void command(const QString& line, std::function<void(const QString&)> done = {});

signals:
    void becameReady();

private:
    void readOutput();
    void handleLine(const QString& line);
    void finished(int exitCode, QProcess::ExitStatus status);
    void readControl();
    void failPendingCommands(const QString& reason);

    QString name_;
    QString program_;
    QString controlName_;
    QProcess process_;
    QFile output_;
    QByteArray partial_;
    bool ready_ = false;
    bool exitExpected_ = false;
    int restarts_ = -1;
    qint64 startedAtMs_ = 0;
    QHash<qint64, qint64> alarmedAt_;
    QList<Down> downs_;
    QStringList unexpectedExits_;
    QLocalSocket control_;
    QQueue<std::function<void(const QString&)>> pending_;
};
