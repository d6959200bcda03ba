#include "PostgresServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace {

bool asRoot()
{
    return ::geteuid() == 0;
}

QString shellQuoted(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

PostgresServer::PostgresServer() : bin_(binaries()) {}

PostgresServer::~PostgresServer()
{
    if (running_)
        stop();
}

QString PostgresServer::binaries()
{
    const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(*it);
        if (QFile::exists(bin + QStringLiteral("pg_ctl")))
            return asRoot() && !::getpwnam("postgres") ? QString() : bin;
    }
    return {};
}

QString PostgresServer::user() const
{
    if (asRoot())
        return QStringLiteral("postgres");
    const passwd* account = ::getpwuid(::geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : QString();
}

bool PostgresServer::run(const QString& command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (asRoot())
        process.start(QStringLiteral("runuser"),
                      {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                       QStringLiteral("sh"), QStringLiteral("-c"), command});
    else
        process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        error_ = command + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool PostgresServer::init()
{
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server binaries");
        return false;
    }
    QDir(dir_.path()).mkpath(QStringLiteral("sock"));
    if (asRoot()) {
        if (QProcess::execute(QStringLiteral("chown"),
                              {QStringLiteral("-R"), QStringLiteral("postgres"), dir_.path()}) !=
            0) {
            error_ = QStringLiteral("chown failed");
            return false;
        }
    }
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ExeGroup | QFile::ExeOther);
    return run(bin_ + QStringLiteral("initdb -A trust -U ") + user() + QStringLiteral(" -D ") +
               shellQuoted(dir_.path() + QStringLiteral("/data")) +
               QStringLiteral(" >/dev/null")) &&
           start();
}

bool PostgresServer::start()
{
    running_ = run(bin_ + QStringLiteral("pg_ctl -w -D ") +
                   shellQuoted(dir_.path() + QStringLiteral("/data")) + QStringLiteral(" -l ") +
                   shellQuoted(dir_.path() + QStringLiteral("/log")) +
                   QStringLiteral(" -o \"-c listen_addresses= -k ") + socketFolder() +
                   QStringLiteral(" -c fsync=off\" start >/dev/null"));
    return running_;
}

bool PostgresServer::stop()
{
    const bool stopped = run(bin_ + QStringLiteral("pg_ctl -w -D ") +
                             shellQuoted(dir_.path() + QStringLiteral("/data")) +
                             QStringLiteral(" stop -m fast >/dev/null"));
    if (stopped)
        running_ = false;
    return stopped;
}

bool PostgresServer::createDatabase(const QString& name)
{
    return run(bin_ + QStringLiteral("createdb -h ") + shellQuoted(socketFolder()) +
               QStringLiteral(" -U ") + user() + QLatin1Char(' ') + shellQuoted(name));
}

bool PostgresServer::psql(const QString& database, const QString& sql)
{
    return run(bin_ + QStringLiteral("psql -X -q -v ON_ERROR_STOP=1 -h ") +
               shellQuoted(socketFolder()) + QStringLiteral(" -U ") + user() +
               QStringLiteral(" -d ") + shellQuoted(database) + QStringLiteral(" -c ") +
               shellQuoted(sql));
}

QString PostgresServer::url(const QString& database) const
{
    return QStringLiteral("postgresql://") + user() + QStringLiteral("@/") + database +
           QStringLiteral("?host=") + socketFolder();
}

namespace {

std::unique_ptr<PostgresServer> fixtureServer;

void stopFixtureServer()
{
    fixtureServer.reset();
}

} // namespace

QString PostgresServer::fixtureDatabase()
{
    if (qEnvironmentVariable("MOVEXA_TEST_DATABASE") != QLatin1String("postgresql"))
        return {};
    if (!fixtureServer) {
        fixtureServer = std::make_unique<PostgresServer>();
        if (!fixtureServer->init())
            qFatal("PostgreSQL test server: %s", qPrintable(fixtureServer->error()));
        qAddPostRoutine(stopFixtureServer);
    }
    static int count = 0;
    const QString name = QStringLiteral("fixture%1").arg(++count);
    if (!fixtureServer->createDatabase(name))
        qFatal("PostgreSQL test database: %s", qPrintable(fixtureServer->error()));
    return fixtureServer->url(name);
}
