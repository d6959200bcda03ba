/*
 * Runs the dispatcher's database code against a private PostgreSQL server started for this test.
 * initTestCase skips the test unless server binaries exist and the test runs as root, then starts
 * the server as the postgres account on a Unix socket only, creates the database and points
 * ProgramPaths at it. The single test checks that schema setup on a second open adds nothing and
 * that one caller registered as three call types lands in three tables. cleanupTestCase stops the
 * server only if it was started.
 */
#include "CallRegistration.h"
#include "DispatcherMessages.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "TDmMain.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// The dispatcher's schema and call registration on a throwaway PostgreSQL server (skipped where
// the server binaries or the postgres account are missing).
class TestPostgres : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Binary directory of the last entry under /usr/lib/postgresql, ending in a slash so command
    // names can be appended.
    QString bin;
    // Set once the server is up, so cleanup does not try to stop a server that never started.
    bool running = false;

    // Runs a shell command as postgres through runuser; true only if it finishes within 60 s with
    // exit code 0.
    bool asPostgres(const QString& command)
    {
        QProcess process;
        process.start(QStringLiteral("runuser"),
                      {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                       QStringLiteral("sh"), QStringLiteral("-c"), command});
        return process.waitForFinished(60000) && process.exitCode() == 0;
    }

    // Connects as postgres over the socket directory given as the host parameter, with no password
    // since initdb used trust authentication.
    QString url() const
    {
        return QStringLiteral("postgresql://postgres@/movexa?host=") + dir.path() +
               QStringLiteral("/sock");
    }

    QVariant scalar(TDmMain& dm, const QString& sql)
    {
        return dm.SelectValue(sql);
    }

private slots:
    void initTestCase()
    {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                                         .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (versions.isEmpty() || ::geteuid() != 0)
            QSKIP("no PostgreSQL server binaries or not root");
        bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(versions.last());
        QDir(dir.path()).mkpath(QStringLiteral("sock"));
        // The temporary directory belongs to root, so it is handed to postgres, and group and
        // other execute bits let the server traverse it.
        QVERIFY(QProcess::execute(QStringLiteral("chown"),
                                  {QStringLiteral("-R"), QStringLiteral("postgres"), dir.path()}) ==
                0);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ExeGroup | QFile::ExeOther);
        const QString data = dir.path() + QStringLiteral("/data");
        QVERIFY(asPostgres(bin + QStringLiteral("initdb -A trust -D ") + data +
                           QStringLiteral(" >/dev/null")));
        // An empty listen_addresses means no TCP, only the socket in sock; fsync is off, and -w
        // waits until the server accepts connections.
        QVERIFY(asPostgres(bin + QStringLiteral("pg_ctl -w -D ") + data + QStringLiteral(" -l ") +
                           dir.path() + QStringLiteral("/log -o \"-c listen_addresses= -k ") +
                           dir.path() + QStringLiteral("/sock -c fsync=off\" start >/dev/null")));
        // Set right after the start, so cleanup stops the server even if a later step fails.
        running = true;
        QVERIFY(asPostgres(QStringLiteral("createdb -h ") + dir.path() +
                           QStringLiteral("/sock movexa")));
        // Program state and default messages are set up before ProgramPaths is initialised with
        // the home directory and the database URL.
        LiftGlobal::InitProgramState();
        LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
        ProgramPaths::init({QStringLiteral("--home"), dir.path() + QStringLiteral("/home"),
                            QStringLiteral("--database"), url()});
    }

    void cleanupTestCase()
    {
        if (running)
            asPostgres(bin + QStringLiteral("pg_ctl -w -D ") + dir.path() +
                       QStringLiteral("/data stop -m fast >/dev/null"));
    }

    void schemaOnceAndRegistration()
    {
        {
            // Inner scope closes the first connection before the second open checks that setup is
            // not repeated.
            TDmMain dm;
            dm.OpenDatabase();
            QCOMPARE(scalar(dm, QStringLiteral("SELECT count(*) FROM InterLngs")).toInt(), 9);
            QCOMPARE(scalar(dm, QStringLiteral("SELECT UserLevel FROM Users")).toInt(), -536870912);
            // Now() is the day number of the local time, not a timestamp.
            QVERIFY(scalar(dm, QStringLiteral("SELECT Now()")).toDouble() > 40000);
            dm.ExecuteSql(QStringLiteral("INSERT INTO Mobily (TelefonniCislo, VyrobniCislo) VALUES "
                                         "('123456789', '4711')"));
        }
        TDmMain dm;
        dm.OpenDatabase(); // a second start changes nothing
        QCOMPARE(scalar(dm, QStringLiteral("SELECT count(*) FROM InterLngs")).toInt(), 9);
        QCOMPARE(scalar(dm, QStringLiteral("SELECT count(*) FROM Users")).toInt(), 1);
        const int lift = scalar(dm, QStringLiteral("SELECT IdMobil FROM Mobily")).toInt();

        CallRegistration registration(dm);
        // Types 0, 1 and 2 each produce one row: one in Volani, one in Services and one in Errors,
        // as the counts below check.
        for (int callType = 0; callType <= 2; ++callType) {
            const RegisteredRecord record =
                registration.RegisterCall(QStringLiteral("+420123456789"), QStringLiteral("4711"),
                                          3, callType, QStringLiteral("SMS"), 0);
            QVERIFY(record.key > 0);
            QCOMPARE(record.idMobil, lift);
            // The number is given with +420, but the text shows it without that prefix:
            // "+420123456789" becomes "123456789".
            QCOMPARE(record.text, QStringLiteral("CLIP: 123456789, SNo: 4711"));
        }
        QCOMPARE(
            scalar(dm, QStringLiteral("SELECT count(*) FROM Volani WHERE IdMobil = %1").arg(lift))
                .toInt(),
            1);
        QCOMPARE(scalar(dm, QStringLiteral("SELECT count(*) FROM Services")).toInt(), 1);
        QCOMPARE(scalar(dm, QStringLiteral("SELECT SmsText FROM Errors")).toString(),
                 QStringLiteral("SMS"));
        // TargetComputer gives an empty optional for Volani key 1.
        QCOMPARE(dm.TargetComputer(QStringLiteral("Volani"), 1), std::optional<QString>());
    }
};

QTEST_GUILESS_MAIN(TestPostgres)
#include "tst_postgres.moc"
