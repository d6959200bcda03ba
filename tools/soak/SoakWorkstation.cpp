/*
 * Runs one dispatcher process with --console-events, copies its merged output to a file and reads
 * its trace lines. A "started" line marks it ready, closes any open down interval and connects the
 * control socket. A "request" line announcing a new alarmed Volani call records when that key was
 * first alarmed. Kills and unasked-for exits open down intervals that wasDownDuring tests.
 * Operator commands go over the local socket, and answers are matched to callbacks in the order
 * the commands were sent.
 */
#include "SoakWorkstation.h"

#include <QDateTime>
#include <QRegularExpression>

#include <csignal>
#include <limits>

namespace {
qint64 wallMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

// The control socket's name comes from the same environment the process gets, so both sides name
// the same socket.
SoakWorkstation::SoakWorkstation(const QString& name, const QString& program,
                                 const QProcessEnvironment& env, const QString& outputPath,
                                 QObject* parent)
    : QObject(parent), name_(name), program_(program),
      controlName_(env.value(QStringLiteral("MOVEXA_SOAK_CONTROL"))), output_(outputPath)
{
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    output_.open(QIODevice::WriteOnly | QIODevice::Append);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &SoakWorkstation::readOutput);
    connect(&process_, &QProcess::finished, this, &SoakWorkstation::finished);
    connect(&control_, &QLocalSocket::readyRead, this, &SoakWorkstation::readControl);
    connect(&control_, &QLocalSocket::disconnected, this,
            [this] { failPendingCommands(QStringLiteral("ERR control closed")); });
}

SoakWorkstation::~SoakWorkstation()
{
    if (isRunning()) {
        // Set before the kill so that finished() does not count this exit as unexpected.
        exitExpected_ = true;
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void SoakWorkstation::start()
{
    ready_ = false;
    exitExpected_ = false;
    // restarts_ starts at -1, so the first start leaves it at 0 and only later starts count.
    ++restarts_;
    startedAtMs_ = wallMs();
    output_.write(QStringLiteral("=== start %1\n").arg(wallMs()).toUtf8());
    process_.start(program_, {QStringLiteral("--console-events")});
}

void SoakWorkstation::kill()
{
    if (!isRunning())
        return;
    exitExpected_ = true;
    ready_ = false;
    // Opened with toMs 0, meaning still down, and closed by the next "started" trace line.
    downs_.append({wallMs(), 0});
    ::kill(pid_t(process_.processId()), SIGKILL);
    process_.waitForFinished(5000);
}

bool SoakWorkstation::stop(int timeoutMs)
{
    if (!isRunning())
        return false;
    exitExpected_ = true;
    process_.terminate();
    if (!process_.waitForFinished(timeoutMs)) {
        process_.kill();
        process_.waitForFinished(5000);
        return false;
    }
    // A stop that needed the kill above returned false already; this is true only for a normal
    // exit with code 0.
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

bool SoakWorkstation::wasDownDuring(qint64 fromMs, qint64 toMs) const
{
    for (const Down& down : downs_) {
        // An interval still open reaches forever. For example, down 100..200 against a query of
        // 150..300 overlaps, since 100 <= 300 and 200 >= 150.
        const qint64 end = down.toMs == 0 ? std::numeric_limits<qint64>::max() : down.toMs;
        if (down.fromMs <= toMs && end >= fromMs)
            return true;
    }
    return false;
}

void SoakWorkstation::readOutput()
{
    const QByteArray bytes = process_.readAllStandardOutput();
    output_.write(bytes);
    output_.flush();
    partial_ += bytes;
    // Only whole lines are handled: "abc\nde" handles "abc" and keeps "de" until its newline
    // arrives.
    qsizetype end = 0;
    while ((end = partial_.indexOf('\n')) >= 0) {
        handleLine(QString::fromUtf8(partial_.left(end)));
        partial_.remove(0, end + 1);
    }
}

void SoakWorkstation::handleLine(const QString& line)
{
    static const QRegularExpression trace(QStringLiteral("^trace: t=(\\d+) (\\w+)(.*)$"));
    const QRegularExpressionMatch match = trace.match(line);
    if (!match.hasMatch())
        return;
    const qint64 t = match.captured(1).toLongLong();
    const QString kind = match.captured(2);
    if (kind == QLatin1String("started")) {
        ready_ = true;
        if (!downs_.isEmpty() && downs_.last().toMs == 0)
            downs_.last().toMs = t;
        // Drops any socket left from an earlier start before connecting anew.
        control_.abort();
        control_.connectToServer(controlName_);
        control_.waitForConnected(2000); // a local socket: at once or never
        emit becameReady();
        return;
    }
    if (kind != QLatin1String("request"))
        return;
    QHash<QString, QString> values;
    for (const QString& pair : match.captured(3).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // Skips words with no '=' or with nothing before it.
        if (equals > 0)
            values.insert(pair.left(equals), pair.mid(equals + 1));
    }
    // The announcement of a new call, not a later change of it (a resolution elsewhere).
    if (values.value(QStringLiteral("table")) != QLatin1String("Volani") ||
        values.value(QStringLiteral("new")) != QLatin1String("1") ||
        values.value(QStringLiteral("alarm")) != QLatin1String("1"))
        return;
    const qint64 key = values.value(QStringLiteral("key")).toLongLong();
    // Only the first alarm of a key is kept; later announcements do not move it.
    if (key > 0 && !alarmedAt_.contains(key))
        alarmedAt_.insert(key, t);
}

void SoakWorkstation::finished(int exitCode, QProcess::ExitStatus status)
{
    ready_ = false;
    control_.abort();
    // An expected exit adds no Down here, because kill() has already opened one.
    if (!exitExpected_) {
        unexpectedExits_ << QStringLiteral("%1 ended by itself at %2: %3 %4")
                                .arg(name_,
                                     QDateTime::currentDateTime().toString(
                                         QStringLiteral("hh:mm:ss.zzz")),
                                     status == QProcess::CrashExit ? QStringLiteral("crash")
                                                                   : QStringLiteral("exit"))
                                .arg(exitCode);
        downs_.append({wallMs(), 0});
    }
}

void SoakWorkstation::command(const QString& line, std::function<void(const QString&)> done)
{
    // Not queued when unconnected, so the queue holds exactly one callback per line written.
    if (control_.state() != QLocalSocket::ConnectedState) {
        if (done)
            done(QStringLiteral("ERR not connected"));
        return;
    }
    pending_.enqueue(std::move(done));
    control_.write(line.toUtf8() + '\n');
}

void SoakWorkstation::readControl()
{
    while (control_.canReadLine()) {
        const QString answer = QString::fromUtf8(control_.readLine()).trimmed();
        // An answer with no waiting command is dropped.
        if (pending_.isEmpty())
            continue;
        // Empty callbacks (the default) are still dequeued, which keeps later answers paired with
        // their own commands.
        if (const auto done = pending_.dequeue())
            done(answer);
    }
}

void SoakWorkstation::failPendingCommands(const QString& reason)
{
    while (!pending_.isEmpty()) {
        if (const auto done = pending_.dequeue())
            done(reason);
    }
}
