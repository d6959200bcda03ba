/*
 * Runs a private PostgreSQL server for tests. It takes the server binaries from the highest-named
 * version folder and initialises a data folder that allows trust on the local socket and TLS with
 * SCRAM over loopback TCP. It then starts the server on a free loopback port. Every server command
 * is one shell line passed to run, which runs it as the postgres account when the test runs as
 * root and keeps the command and its output in error_ on failure. A standby is cloned from a
 * running primary. fixtureDatabase starts one shared server per process on first use and gives
 * each call a new database.
 */
#include "PostgresServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QUuid>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool asRoot()
{
    return ::geteuid() == 0;
}

QString shellQuoted(QString text)
{
    // Each quote closes, escapes and reopens the string, so it's becomes 'it'\''s'.
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A loopback port nobody listens on now (the system's choice for a socket bound to port 0).
int freePort()
{
    // Binding to port 0 makes the system pick a port, which getsockname reads back. It returns 0
    // if either call fails. The socket is closed before returning, so the port is only known to be
    // free at that moment.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

} // namespace

PostgresServer::PostgresServer()
    : bin_(binaries()), password_(QUuid::createUuid().toString(QUuid::Id128))
{
}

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
        // As root, every command runs through runuser -u postgres, so without that account no
        // usable binaries are reported.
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
    // A run that does not finish within 120 s and a nonzero exit both fail. The merged output
    // after the command is what error_ shows.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        error_ = command + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool PostgresServer::prepareFolder()
{
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server binaries");
        return false;
    }
    QDir(dir_.path()).mkpath(QStringLiteral("sock"));
    QFile passwordFile(dir_.filePath(QStringLiteral("password")));
    // initdb reads the superuser password from this file.
    if (!passwordFile.open(QIODevice::WriteOnly) || passwordFile.write(password_.toUtf8()) < 0) {
        error_ = QStringLiteral("cannot write the password file");
        return false;
    }
    passwordFile.close();
    if (asRoot()) {
        // As root the server runs as postgres, which must own the folder.
        if (QProcess::execute(QStringLiteral("chown"),
                              {QStringLiteral("-R"), QStringLiteral("postgres"), dir_.path()}) !=
            0) {
            error_ = QStringLiteral("chown failed");
            return false;
        }
    }
    // Mode 0711: only the owner may list or write the folder, others may only pass through it.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ExeGroup | QFile::ExeOther);
    return true;
}

bool PostgresServer::init()
{
    if (!prepareFolder())
        return false;
    const QString passwordFile = dir_.filePath(QStringLiteral("password"));
    // The -U user becomes the superuser, with the generated password. configure then replaces the
    // access rules that initdb wrote.
    if (!run(bin_ + QStringLiteral("initdb --auth-local=trust --auth-host=scram-sha-256 -U ") +
             user() + QStringLiteral(" --pwfile=") + shellQuoted(passwordFile) +
             QStringLiteral(" -D ") + shellQuoted(dir_.path() + QStringLiteral("/data")) +
             QStringLiteral(" >/dev/null")) ||
        !configure())
        return false;
    // The password file is removed only after a successful initdb and configuration; on failure it
    // stays in the folder.
    QFile::remove(passwordFile);
    return startOnFreePort();
}

bool PostgresServer::initStandby(const PostgresServer& primary)
{
    // The standby gets the primary's password, so its url gives working credentials.
    password_ = primary.password_;
    if (!prepareFolder())
        return false;
    QFile::remove(dir_.filePath(QStringLiteral("password")));
    // The backup carries the primary's configuration and certificate.
    return run(bin_ + QStringLiteral("pg_basebackup -R -X stream -c fast -h ") +
               shellQuoted(primary.socketFolder()) + QStringLiteral(" -p ") +
               QString::number(primary.port_) + QStringLiteral(" -U ") + user() +
               QStringLiteral(" -D ") + shellQuoted(dir_.path() + QStringLiteral("/data"))) &&
           startOnFreePort();
}

bool PostgresServer::startOnFreePort()
{
    // The port is taken at start; another program may have taken it since it was chosen.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A new port is chosen on each of the three attempts.
        port_ = freePort();
        if (start())
            return true;
    }
    return false;
}

bool PostgresServer::configure()
{
    const QString data = dir_.path() + QStringLiteral("/data");
    // Over TCP only TLS with a SCRAM password; the socket is the set-up's own way in.
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    // Without plain host lines, a TCP connection without TLS matches no rule and is refused.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hba.write("local all all trust\n"
                  "local replication all trust\n"
                  "hostssl all all 127.0.0.1/32 scram-sha-256\n"
                  "hostssl replication all 127.0.0.1/32 scram-sha-256\n") < 0) {
        error_ = QStringLiteral("cannot write pg_hba.conf");
        return false;
    }
    hba.close();
    // A self-signed certificate of its own (an elliptic-curve key is made at once).
    return run(QStringLiteral("cd ") + shellQuoted(data) +
               QStringLiteral(" && openssl req -new -x509 -days 2 -nodes -subj /CN=127.0.0.1 "
                              "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                              "-keyout server.key -out server.crt 2>/dev/null"
                              " && chmod 600 server.key"));
}

bool PostgresServer::start()
{
    running_ = run(bin_ + QStringLiteral("pg_ctl -w -D ") +
                   shellQuoted(dir_.path() + QStringLiteral("/data")) + QStringLiteral(" -l ") +
                   shellQuoted(dir_.path() + QStringLiteral("/log")) +
                   QStringLiteral(" -o \"-c listen_addresses=127.0.0.1 -p ") +
                   QString::number(port_) + QStringLiteral(" -k ") + socketFolder() +
                   QStringLiteral(" -c ssl=on -c password_encryption=scram-sha-256"
                                  " -c fsync=off\" start >/dev/null"));
    return running_;
}

bool PostgresServer::stop(const QString& mode)
{
    // mode is passed to pg_ctl as -m. running_ is only cleared when the stop succeeds.
    const bool stopped = run(bin_ + QStringLiteral("pg_ctl -w -D ") +
                             shellQuoted(dir_.path() + QStringLiteral("/data")) +
                             QStringLiteral(" stop -m ") + mode + QStringLiteral(" >/dev/null"));
    if (stopped)
        running_ = false;
    return stopped;
}

bool PostgresServer::promote()
{
    return run(bin_ + QStringLiteral("pg_ctl -w -D ") +
               shellQuoted(dir_.path() + QStringLiteral("/data")) +
               QStringLiteral(" promote >/dev/null"));
}

bool PostgresServer::createDatabase(const QString& name)
{
    return run(bin_ + QStringLiteral("createdb -h ") + shellQuoted(socketFolder()) +
               QStringLiteral(" -p ") + QString::number(port_) + QStringLiteral(" -U ") + user() +
               QLatin1Char(' ') + shellQuoted(name));
}

bool PostgresServer::psql(const QString& database, const QString& sql)
{
    // -X skips any psqlrc. ON_ERROR_STOP makes a failing statement end psql with a nonzero code,
    // which run reports as a failure.
    return run(bin_ + QStringLiteral("psql -X -q -v ON_ERROR_STOP=1 -h ") +
               shellQuoted(socketFolder()) + QStringLiteral(" -p ") + QString::number(port_) +
               QStringLiteral(" -U ") + user() + QStringLiteral(" -d ") + shellQuoted(database) +
               QStringLiteral(" -c ") + shellQuoted(sql));
}

QStringList PostgresServer::rows(const QString& database, const QString& sql) const
{
    // A unique connection name keeps parallel calls apart.
    const QString name = QUuid::createUuid().toString(QUuid::Id128);
    QStringList result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(socketFolder());
        db.setPort(port_);
        db.setUserName(user());
        db.setDatabaseName(database);
        // A failed open or query gives an empty list, the same as a query with no rows.
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(sql);
            while (query.next()) {
                QStringList cells;
                for (int i = 0; i < query.record().count(); ++i)
                    cells << query.value(i).toString();
                // Cells of a row are joined with '|', so a value of 0 and a name "a" become "0|a".
                result << cells.join(QLatin1Char('|'));
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString PostgresServer::socketFile() const
{
    return socketFolder() + QStringLiteral("/.s.PGSQL.") + QString::number(port_);
}

QString PostgresServer::url(const QString& database) const
{
    // The password is a UUID written as 32 hexadecimal digits without braces or hyphens, so it
    // needs no escaping in the URL.
    return QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4")
        .arg(user(), password_, QString::number(port_), database);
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
    // Without MOVEXA_TEST_DATABASE=postgresql, an empty string tells the caller to use another
    // database.
    if (qEnvironmentVariable("MOVEXA_TEST_DATABASE") != QLatin1String("postgresql"))
        return {};
    if (!fixtureServer) {
        fixtureServer = std::make_unique<PostgresServer>();
        // A failed start ends the whole test program.
        if (!fixtureServer->init())
            qFatal("PostgreSQL test server: %s", qPrintable(fixtureServer->error()));
        // The shared server is stopped when the application object is destroyed.
        qAddPostRoutine(stopFixtureServer);
    }
    static int count = 0;
    // Successive calls create fixture1, fixture2 and so on, on the same server.
    const QString name = QStringLiteral("fixture%1").arg(++count);
    if (!fixtureServer->createDatabase(name))
        qFatal("PostgreSQL test database: %s", qPrintable(fixtureServer->error()));
    return fixtureServer->url(name);
}
