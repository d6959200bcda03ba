#include "fixture_dispatcherprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

std::optional<TraceLine> TraceLine::Parse(const QByteArray& line)
{
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() < 3 || words[0] != "trace:" || !words[1].startsWith("t="))
        return std::nullopt;
    TraceLine trace;
    bool ok = false;
    trace.t = words[1].mid(2).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    trace.kind = QString::fromUtf8(words[2]);
    for (qsizetype i = 3; i < words.size(); ++i) {
        const qsizetype equals = words[i].indexOf('=');
        if (equals > 0)
            trace.fields.insert(QString::fromUtf8(words[i].left(equals)),
                                QString::fromUtf8(words[i].mid(equals + 1)));
    }
    return trace;
}

DispatcherProcess::DispatcherProcess(const QString& name, const QProcessEnvironment& environment)
    : name_(name)
{
    process_.setProcessEnvironment(environment);
    // Warnings of the program show in the test's output.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &DispatcherProcess::readOutput);
}

DispatcherProcess::~DispatcherProcess()
{
    if (process_.state() != QProcess::NotRunning && !stop()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void DispatcherProcess::start(const QString& program)
{
    process_.start(program, {QStringLiteral("--console-events")});
}

bool DispatcherProcess::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return true;
    process_.terminate();
    return process_.waitForFinished(15000) && process_.exitStatus() == QProcess::NormalExit;
}

void DispatcherProcess::kill()
{
    process_.kill();
    process_.waitForFinished(5000);
}

void DispatcherProcess::readOutput()
{
    pending_ += process_.readAllStandardOutput();
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        if (std::optional<TraceLine> line = TraceLine::Parse(pending_.left(end)))
            trace_.append(*line);
        lines_.append(QString::fromUtf8(pending_.left(end)));
        pending_.remove(0, end + 1);
    }
}

qsizetype DispatcherProcess::linesWith(const QString& text)
{
    readOutput();
    return lines_.filter(text).size();
}

qsizetype DispatcherProcess::count(const QString& kind,
                                   const std::function<bool(const TraceLine&)>& condition)
{
    readOutput();
    return std::count_if(trace_.cbegin(), trace_.cend(), [&](const TraceLine& line) {
        return line.kind == kind && condition(line);
    });
}

qsizetype DispatcherProcess::indexOf(const QString& kind,
                                     const std::function<bool(const TraceLine&)>& condition,
                                     qsizetype from)
{
    readOutput();
    for (qsizetype i = std::max<qsizetype>(from, 0); i < trace_.size(); ++i) {
        if (trace_[i].kind == kind && condition(trace_[i]))
            return i;
    }
    return -1;
}

std::optional<TraceLine>
DispatcherProcess::waitFor(const QString& kind,
                           const std::function<bool(const TraceLine&)>& condition, int timeoutMs,
                           qsizetype from)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const bool running = process_.state() != QProcess::NotRunning;
        readOutput();
        for (qsizetype i = from; i < trace_.size(); ++i) {
            if (trace_[i].kind == kind && condition(trace_[i]))
                return trace_[i];
        }
        if (deadline.hasExpired() || !running)
            return std::nullopt;
        QTest::qWait(20);
    }
}

QProcessEnvironment WorkstationEnvironment(const QString& root, const QString& name,
                                           const QString& address, const QString& database,
                                           const QString& hosts, int port)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = QDir(root).filePath(name);
    for (const char* folder : {"data", "home", "config", "cache", "runtime"})
        QDir().mkpath(home + u'/' + QLatin1String(folder));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home + QStringLiteral("/home"));
    env.insert("XDG_CONFIG_HOME", home + QStringLiteral("/config"));
    env.insert("XDG_CACHE_HOME", home + QStringLiteral("/cache"));
    env.insert("XDG_RUNTIME_DIR", home + QStringLiteral("/runtime"));
    env.insert("MOVEXA_HOME", home + QStringLiteral("/data"));
    env.insert("MOVEXA_DATABASE", database);
    env.insert("MOVEXA_COMPUTERNAME", name);
    env.insert("MOVEXA_BIND", address);
    env.insert("MOVEXA_HOSTS", hosts);
    env.insert("MOVEXA_UDP_PORT", QString::number(port));
    env.insert("MOVEXA_TRACE", "1");
    return env;
}

void SetBoardBus(QProcessEnvironment& env, const QString& bus)
{
    env.remove("MOVEXA_USB_SIM");
    env.insert("MOVEXA_USB", bus.isEmpty() ? "system" : "sim");
    if (!bus.isEmpty())
        env.insert("MOVEXA_USB_SIM", bus);
}
