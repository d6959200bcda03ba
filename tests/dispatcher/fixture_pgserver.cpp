/*
 * Runs a private PostgreSQL server for tests: it finds installed server binaries, hands a
 * temporary folder to the postgres account, initialises a cluster there and starts it listening
 * only on a socket in that folder. Each server command runs as postgres through runuser, so the
 * process has to be root. start has to succeed before createDatabase and url are of use, and the
 * destructor stops the server only when start got it running.
 */
#include "fixture_pgserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace {
QString serverBinaries()
{
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // entryList sorts by name, so the folder taken is the last in name order.
    return versions.isEmpty() ? QString()
                              : QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(versions.last());
}
} // namespace

PgServer::~PgServer()
{
    // Stops only a server this object started; fast mode ends open sessions at once.
    if (running_)
        asPostgres(bin_ + QStringLiteral("pg_ctl -w -D ") + dir_.path() +
                   QStringLiteral("/data stop -m fast >/dev/null"));
}

QString PgServer::unavailableReason()
{
    if (serverBinaries().isEmpty())
        return QStringLiteral("no PostgreSQL server binaries");
    if (::geteuid() != 0)
        return QStringLiteral("not root");
    return {};
}

bool PgServer::asPostgres(const QString& command)
{
    QProcess process;
    process.start(QStringLiteral("runuser"),
                  {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                   QStringLiteral("sh"), QStringLiteral("-c"), command});
    // Waits up to 60 seconds; a timeout or a non-zero exit counts as failure.
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

bool PgServer::start()
{
    bin_ = serverBinaries();
    if (bin_.isEmpty() || !dir_.isValid())
        return false;
    QDir(dir_.path()).mkpath(QStringLiteral("sock"));
    // The server will not run as root, so its folder goes to postgres.
    if (QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("-R"), QStringLiteral("postgres"), dir_.path()}) != 0)
        return false;
    // The owner gets full access; group and others may only traverse, enough to reach the socket
    // folder.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ExeGroup | QFile::ExeOther);
    const QString data = dir_.path() + QStringLiteral("/data");
    if (!asPostgres(bin_ + QStringLiteral("initdb -A trust -D ") + data +
                    QStringLiteral(" >/dev/null")))
        return false;
    // An empty listen_addresses turns off TCP, -k puts the socket in sock, fsync=off gives up
    // durability for speed, and -w waits until the server accepts connections.
    running_ = asPostgres(bin_ + QStringLiteral("pg_ctl -w -D ") + data + QStringLiteral(" -l ") +
                          dir_.path() + QStringLiteral("/log -o \"-c listen_addresses= -k ") +
                          dir_.path() + QStringLiteral("/sock -c fsync=off\" start >/dev/null"));
    return running_;
}

bool PgServer::createDatabase(const QString& name)
{
    // createdb reaches the server through the socket folder given as its host.
    return asPostgres(QStringLiteral("createdb -h ") + dir_.path() + QStringLiteral("/sock ") +
                      name);
}

QString PgServer::url(const QString& database) const
{
    // An empty host part with host= naming a folder connects through the Unix socket there.
    return QStringLiteral("postgresql://postgres@/") + database + QStringLiteral("?host=") +
           dir_.path() + QStringLiteral("/sock");
}
