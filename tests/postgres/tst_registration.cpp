/*
 * Runs the dispatcher's data module on a throwaway PostgreSQL server: opening the database twice
 * must create the schema and its seed rows only once, and registering one caller's call under call
 * types 0, 1 and 2 must find the caller's lift and write the expected rows. initTestCase makes the
 * server and database and points the program paths at it before any TDmMain is built; the single
 * test then uses TDmMain and CallRegistration on it.
 */
#include "PostgresServer.h"

#include "CallRegistration.h"
#include "DispatcherMessages.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "TDmMain.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The dispatcher's schema and call registration on a throwaway PostgreSQL server.
class TestPostgres : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // One server for the whole test case, shut down when the test object is destroyed.
    PostgresServer server;

    QVariant scalar(TDmMain& dm, const QString& sql) { return dm.SelectValue(sql); }

private slots:
    // Runs once, before the test; a skip here skips the whole case.
    void initTestCase()
    {
        if (PostgresServer::binaries().isEmpty())
            QSKIP("no PostgreSQL server binaries");
        QVERIFY2(server.init(), qPrintable(server.error()));
        QVERIFY2(server.createDatabase(QStringLiteral("movexa")), qPrintable(server.error()));
        LiftGlobal::InitProgramState();
        LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
        // Sets the home and database URL that TDmMain::OpenDatabase uses.
        ProgramPaths::init({QStringLiteral("--home"), dir.path(), QStringLiteral("--database"),
                            server.url(QStringLiteral("movexa"))});
    }

    void schemaOnceAndRegistration()
    {
        {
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
        // The row counts after this second open must match those after the first.
        dm.OpenDatabase(); // a second start changes nothing
        QCOMPARE(scalar(dm, QStringLiteral("SELECT count(*) FROM InterLngs")).toInt(), 9);
        QCOMPARE(scalar(dm, QStringLiteral("SELECT count(*) FROM Users")).toInt(), 1);
        const int lift = scalar(dm, QStringLiteral("SELECT IdMobil FROM Mobily")).toInt();

        CallRegistration registration(dm);
        // Same caller and serial each time; the caller's "+420" prefix must not stop the match
        // against the nine stored digits.
        for (int callType = 0; callType <= 2; ++callType) {
            const RegisteredRecord record =
                registration.RegisterCall(QStringLiteral("+420123456789"), QStringLiteral("4711"),
                                          3, callType, QStringLiteral("SMS"), 0);
            QVERIFY(record.key > 0);
            QCOMPARE(record.idMobil, lift);
            QCOMPARE(record.text, QStringLiteral("CLIP: 123456789, SNo: 4711"));
        }
        // Three registrations leave one Volani row for the lift, one Services row and an Errors
        // row carrying the SMS text, so each call type here writes somewhere different.
        QCOMPARE(
            scalar(dm, QStringLiteral("SELECT count(*) FROM Volani WHERE IdMobil = %1").arg(lift))
                .toInt(),
            1);
        QCOMPARE(scalar(dm, QStringLiteral("SELECT count(*) FROM Services")).toInt(), 1);
        QCOMPARE(scalar(dm, QStringLiteral("SELECT SmsText FROM Errors")).toString(),
                 QStringLiteral("SMS"));
        // For this row no target computer is returned.
        QCOMPARE(dm.TargetComputer(QStringLiteral("Volani"), 1), std::optional<QString>());
    }
};

QTEST_GUILESS_MAIN(TestPostgres)
#include "tst_registration.moc"
