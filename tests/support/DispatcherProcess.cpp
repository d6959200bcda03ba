/*
 * Starts the dispatcher program in the constructor with the test's variables, and gathers
 * everything it prints into output_ as it arrives. Waits and the exit code all read that buffer
 * and the process state. The destructor terminates a program that is still running and kills it if
 * it has not finished within 20 s.
 */
#include "DispatcherProcess.h"

#include <QTest>

#include <csignal>
#include <sys/prctl.h>

DispatcherProcess::DispatcherProcess(const QString& program,
                                     const QMap<QString, QString>& environment)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Given variables override the system ones, QT_QPA_PLATFORM included.
    for (auto it = environment.begin(); it != environment.end(); ++it)
        variables.insert(it.key(), it.value());
    process_.setProcessEnvironment(variables);
    // What it says on the console at a failed start counts too.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies leaves no dispatcher behind.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                     [this] { output_ += QString::fromUtf8(process_.readAllStandardOutput()); });
    process_.start(program, {QStringLiteral("--console-events")});
}

DispatcherProcess::~DispatcherProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(20000))
        kill();
}

bool DispatcherProcess::waitForEvent(const QString& text, int timeoutMs)
{
    // output_ holds everything printed so far, so text that appeared before this call also counts.
    return QTest::qWaitFor([&] { return output_.contains(text); }, timeoutMs);
}

std::optional<int> DispatcherProcess::waitForExit(int timeoutMs)
{
    if (!QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs))
        return std::nullopt;
    // Output still buffered at exit is appended before the code is returned.
    output_ += QString::fromUtf8(process_.readAllStandardOutput());
    return process_.exitCode();
}

void DispatcherProcess::kill()
{
    process_.kill();
    process_.waitForFinished();
}

bool DispatcherProcess::stop()
{
    process_.terminate();
    // False both when it does not finish within 20 s and when it exits with a nonzero code.
    return process_.waitForFinished(20000) && process_.exitCode() == 0;
}
