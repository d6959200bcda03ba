/*
 * Runs each case on a fresh data folder and, for PostgreSQL, on a newly created database on a
 * local test server. A PostgreSQL row is skipped when the server could not start or the database
 * could not be made. Each test opens the data module, inserts rows directly, then starts the main
 * window and waits for its first activation before checking what it loaded or stored. A simulated
 * board bus lets the serial-number case place a call as a board would. The index case rebuilds an
 * earlier database's indexes and reads query plans to confirm that the case-insensitive lookups
 * use the UPPER indexes.
 */
#include "PostgresServer.h"

#include "DatabaseConnection.h"
#include "DispatcherMessages.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "ReceivingLines.h"
#include "SimBus.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "ui_TFrmMain.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

// How the dispatcher tells its own rows and the calling lift: computer names, setting names and
// serial numbers are equal ignoring case and never patterns, on the embedded engine and on
// PostgreSQL, through the main window as the program creates it.
class TestIdentification : public QObject
{
    Q_OBJECT

    PostgresServer server;
    // Set once in initTestCase; while it is false, every PostgreSQL row is skipped.
    bool postgresReady = false;
    // Gives each PostgreSQL row its own database name, so no two rows share data.
    int databaseCount = 0;
    // Replaced for each row; the previous QTemporaryDir is destroyed and removes its folder.
    std::unique_ptr<QTemporaryDir> home;

    void addEngines() { QTest::addColumn<QString>("engine"); }

    // A fresh data folder and database of the engine; false when the engine is not here.
    bool useFreshDatabase(const QString& engine)
    {
        // The folder goes in through --home and, for PostgreSQL, the server URL through
        // --database; the data module created afterwards opens what ProgramPaths then names.
        home = std::make_unique<QTemporaryDir>();
        QStringList arguments{QStringLiteral("--home"), home->path()};
        if (engine == QLatin1String("postgresql")) {
            const QString name = QStringLiteral("movexa_%1").arg(++databaseCount);
            // A database that cannot be created counts as no server here, so the row is skipped
            // rather than failed.
            if (!postgresReady || !server.createDatabase(name))
                return false;
            arguments << QStringLiteral("--database") << server.url(name);
        }
        ProgramPaths::init(arguments);
        return true;
    }

    static std::unique_ptr<TFrmMain> startWindow(TDmMain& dm)
    {
        // Default options stand for the window as the program creates it.
        auto window = std::make_unique<TFrmMain>(dm, TFrmMain::Options{});
        window->show();
        // The checks read what the first activation loaded, so the test waits for it; if that does
        // not happen within qWaitFor's default timeout, nullptr makes the caller's QVERIFY fail.
        if (!QTest::qWaitFor([&window] { return window->firstActivationDone(); }))
            return nullptr;
        return window;
    }

    static void addBoardLine(TDmMain& dm, const QString& name, const QString& computer,
                             const QString& serial)
    {
        // DeviceName gets the serial passed in, which is what FindLineByDevice and the simulated
        // board later match.
        dm.ExecuteSql(QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, ComPort, "
                                     "TypeCall, DeviceName, LengthRinging, Baud) VALUES (?, ?, 0, "
                                     "0, ?, 6, 9600)"),
                      {name, computer, serial});
    }

    static QString planOf(TDmMain& dm, const QString& select)
    {
        const bool postgres = DatabaseConnection::dialect(dm.ADOConnMain()) ==
                              DatabaseConnection::Dialect::PostgreSQL;
        QSqlQuery query(dm.ADOConnMain());
        // With sequential scans off, PostgreSQL picks an index even on these nearly empty tables,
        // where a scan would cost less; the setting lasts for the session on this connection.
        if (postgres)
            query.exec(QStringLiteral("SET enable_seqscan = off"));
        // Literal values: PostgreSQL prepares no EXPLAIN.
        query.exec((postgres ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) +
                   select);
        QStringList plan;
        while (query.next())
            plan << query.value(postgres ? 0 : 3).toString();
        // Lower-cased because PostgreSQL folds unquoted index names to lower case while SQLite
        // keeps the case they were created in.
        return plan.join(QLatin1Char('\n')).toLower();
    }

    static QStringList indexNames(TDmMain& dm)
    {
        const bool postgres = DatabaseConnection::dialect(dm.ADOConnMain()) ==
                              DatabaseConnection::Dialect::PostgreSQL;
        QSqlQuery query(dm.ADOConnMain());
        // Names are lower-cased for the same reason, so one expected name serves both engines.
        query.exec(postgres
                       ? QStringLiteral("SELECT indexname FROM pg_indexes")
                       : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
        QStringList names;
        while (query.next())
            names << query.value(0).toString().toLower();
        return names;
    }

private slots:
    void initTestCase()
    {
        LiftGlobal::InitProgramState();
        LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
        postgresReady = !PostgresServer::binaries().isEmpty() && server.init();
    }

    void init() { LiftGlobal::LocalComputerName = QStringLiteral("PC_1"); }

    // PC_1 must neither see the lines and settings of PCX1 nor write over them, and finds its
    // own rows whatever case they were stored in.
    void computerNameIsNoPattern_data()
    {
        addEngines();
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }
    void computerNameIsNoPattern()
    {
        QFETCH(QString, engine);
        if (!useFreshDatabase(engine))
            QSKIP("no PostgreSQL server here");
        SimBus bus;
        TDmMain dm;
        dm.OpenDatabase();
        // PCX1's line must stay hidden; a LIKE comparison would let the _ in PC_1 match the X.
        addBoardLine(dm, QStringLiteral("Cizí deska"), QStringLiteral("PCX1"),
                     QStringLiteral("HLV0009"));
        // The own line is stored as pc_1 in lower case and must still be found.
        addBoardLine(dm, QStringLiteral("Vlastní deska"), QStringLiteral("pc_1"),
                     QStringLiteral("HLV0001"));
        const QString insertSetting = QStringLiteral(
            "INSERT INTO Settings (ComputerName, VariableName, VariableValue) VALUES (?, ?, ?)");
        dm.ExecuteSql(insertSetting, {QStringLiteral("PCX1"), QStringLiteral("LOGGINGTOFILE"),
                                      QStringLiteral("TRUE")});
        // Both the computer and the variable name are stored in lower case; the box must still
        // show it enabled.
        dm.ExecuteSql(insertSetting, {QStringLiteral("pc_1"), QStringLiteral("callbackenable"),
                                      QStringLiteral("TRUE")});

        const std::unique_ptr<TFrmMain> window = startWindow(dm);
        QVERIFY(window);
        // AQbeModem holds only this computer's line: one row, the own board.
        QCOMPARE(dm.AQbeModem->rowCount(), 1);
        QCOMPARE(dm.AQbeModem->value(0, QStringLiteral("ModemName")).toString(),
                 QStringLiteral("Vlastní deska"));
        TModems& lines = window->receivingLines().lines();
        QCOMPARE(lines.count(), 1);
        QVERIFY(lines.FindLineByDevice(QStringLiteral("HLV0001")));
        QVERIFY(!window->ui()->ChBLoggingToFile->isChecked());
        QVERIFY(window->ui()->ChBCallBackEnable->isChecked());

        // Two clicks leave the box unchecked but write the setting; PCX1's TRUE must stay, and
        // exactly one FALSE row for PC_1 shows the write made its own row instead of overwriting
        // PCX1's.
        window->ui()->ChBLoggingToFile->click();
        window->ui()->ChBLoggingToFile->click();
        QCOMPARE(dm.SelectValue(QStringLiteral("SELECT VariableValue FROM Settings WHERE "
                                               "ComputerName = 'PCX1'"))
                     .toString(),
                 QStringLiteral("TRUE"));
        QCOMPARE(dm.SelectValue(QStringLiteral("SELECT count(*) FROM Settings WHERE ComputerName "
                                               "= 'PC_1' AND VariableName = 'LOGGINGTOFILE' AND "
                                               "VariableValue = 'FALSE'"))
                     .toInt(),
                 1);
        // A lookup in yet another case still finds the pc_1 callbackenable row.
        QCOMPARE(dm.GetSetting(QStringLiteral("CallBackEnable")), QStringLiteral("TRUE"));
        window->close();
    }

    // A board reports the serial number in another case than the lift's row holds it.
    void serialNumberIgnoresCase_data()
    {
        addEngines();
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("reported");
        for (const char* engine : {"sqlite", "postgresql"}) {
            QTest::addRow("%s, stored lower", engine) << engine << "ab12"
                                                      << "AB12";
            QTest::addRow("%s, stored upper", engine) << engine << "AB12"
                                                      << "ab12";
            QTest::addRow("%s, mixed", engine) << engine << "hLv-7x"
                                               << "HlV-7X";
        }
    }
    void serialNumberIgnoresCase()
    {
        QFETCH(QString, engine);
        QFETCH(QString, stored);
        QFETCH(QString, reported);
        if (!useFreshDatabase(engine))
            QSKIP("no PostgreSQL server here");
        SimBus bus;
        // The board's serial matches the line added below, so the simulated call comes in on that
        // line.
        QVERIFY(bus.simulator().addBoard(QStringLiteral("HLV0001")));
        TDmMain dm;
        dm.OpenDatabase();
        dm.ExecuteSql(QStringLiteral("INSERT INTO Mobily (TelefonniCislo, VyrobniCislo, Obec) "
                                     "VALUES ('111222333', ?, 'Brno')"),
                      {stored});
        // In a fresh database the highest id is the lift just inserted.
        const int lift = dm.SelectValue(QStringLiteral("SELECT max(IdMobil) FROM Mobily")).toInt();
        addBoardLine(dm, QStringLiteral("Deska"), LiftGlobal::LocalComputerName,
                     QStringLiteral("HLV0001"));

        const std::unique_ptr<TFrmMain> window = startWindow(dm);
        QVERIFY(window);
        // A caller number that names no lift: only the serial number can.
        QVERIFY(bus.simulator().placeCall(QStringLiteral("HLV0001"), QStringLiteral("999888777"),
                                          reported));
        // Polls until the call row appears, since the call is recorded after placeCall returns.
        QTRY_COMPARE(dm.SelectValue(QStringLiteral("SELECT count(*) FROM Volani")).toInt(), 1);
        // The recorded lift is the one whose stored serial differs from the reported one only in
        // case.
        QCOMPARE(dm.SelectValue(QStringLiteral("SELECT IdMobil FROM Volani")).toInt(), lift);
        window->close();
    }

    // The comparisons above go through indexes, also in a database an earlier version made.
    void indexesServeTheComparisons_data()
    {
        addEngines();
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }
    void indexesServeTheComparisons()
    {
        QFETCH(QString, engine);
        if (!useFreshDatabase(engine))
            QSKIP("no PostgreSQL server here");
        {
            // The earlier state is built and its data module destroyed before the second open,
            // which must then upgrade the indexes.
            TDmMain earlier;
            earlier.OpenDatabase();
            // What an earlier version left: the plain serial index and none of the others.
            for (const char* statement :
                 {"DROP INDEX Mobily_VyrobniCisloUpper", "DROP INDEX Modemy_ComputerNameUpper",
                  "DROP INDEX Settings_ComputerVariableUpper",
                  "CREATE INDEX Mobily_VyrobniCislo ON Mobily (VyrobniCislo)"})
                earlier.ExecuteSql(QLatin1String(statement));
        }
        TDmMain dm;
        dm.OpenDatabase();
        const QStringList indexes = indexNames(dm);
        // The plain serial index the earlier state left must be gone after the open.
        QVERIFY(!indexes.contains(QStringLiteral("mobily_vyrobnicislo")));

        struct Case
        {
            const char* select;
            const char* index;
        };
        // Each case pairs a lookup written with UPPER on both sides and literal values with the
        // index its plan must name.
        const Case cases[] = {
            {"SELECT IdMobil FROM Mobily WHERE UPPER(VyrobniCislo) = UPPER('ab12')",
             "mobily_vyrobnicisloupper"},
            {"SELECT * FROM Settings WHERE UPPER(ComputerName) = UPPER('pc_1') AND "
             "UPPER(VariableName) = UPPER('LOGGINGTOFILE')",
             "settings_computervariableupper"},
            {"SELECT * FROM Modemy WHERE UPPER(ComputerName) = UPPER('pc_1') AND Deleted <> TRUE "
             "ORDER BY ComPort",
             "modemy_computernameupper"}};
        // The index must exist and the plan must name it, so a lookup that scans the table fails
        // the check.
        for (const Case& c : cases) {
            QVERIFY2(indexes.contains(QLatin1String(c.index)), c.index);
            const QString plan = planOf(dm, QLatin1String(c.select));
            QVERIFY2(plan.contains(QLatin1String(c.index)), qPrintable(plan));
        }
    }
};

QTEST_MAIN(TestIdentification)
#include "tst_identification.moc"
