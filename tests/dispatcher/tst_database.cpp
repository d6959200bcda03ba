/*
 * Checks the schema the dispatcher builds and upgrades, on the embedded SQLite engine through the
 * fixture. A first start must create the expected tables, indexes and seed rows. A second start
 * must leave the schema and row counts unchanged and must not restore seeds that were deleted. An
 * older database missing five columns gains them once and keeps its rows. Settings are kept per
 * computer, and Jet-style DDL translates for both engines. schemaDump opens its own connection to
 * the database file, so dumps taken before and after fixture.restart() can be compared as plain
 * strings.
 */
#include "fixture_dispatcher.h"

#include "DatabaseSchema.h"
#include "LiftGlobal.h"
#include "Password.h"
#include "SecuritySettings.h"
#include "TDmMain.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Every object of the schema with its SQL, in a stable order: equal dumps mean nothing changed.
QString schemaDump(const QString& path)
{
    // A separately named connection keeps the dump from touching the fixture's own connection; Qt
    // replaces and warns about a name that is still registered, so the name is removed again
    // before returning.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
    db.setDatabaseName(path);
    db.open();
    QString dump;
    {
        // The queries live in this inner scope so they are destroyed before the connection is
        // closed and removed; removeDatabase warns while a query still uses the connection.
        QSqlQuery query(db);
        // Ordering by type, then name, makes the dump independent of creation order, so two dumps
        // are equal exactly when the same objects with the same SQL exist.
        query.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
        while (query.next())
            dump += query.value(0).toString() + ' ' + query.value(1).toString() + ' ' +
                    query.value(2).toString() + '\n';
        // Row counts per table are appended so the comparison also catches rows that were added or
        // removed, such as reseeded languages or users.
        const QStringList tables = db.tables();
        for (const QString& table : tables) {
            QSqlQuery count(db);
            count.exec(QStringLiteral("SELECT count(*) FROM ") + table);
            count.next();
            dump += table + '=' + count.value(0).toString() + '\n';
        }
    }
    db.close();
    // Dropping the last handle lets removeDatabase find the connection unused.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("dump"));
    return dump;
}
} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCreatesSchemaAndSeeds()
    {
        // A fresh fixture stands for a first start: schema and seeds come from opening an empty
        // database.
        DispatcherFixture fixture;
        const QSqlDatabase db = fixture.dm().ADOConnMain();
        const QStringList expected = {
            "Settings",       "Udalosti",    "Klienti",     "Mobily",        "Revize",
            "InterLngs",      "Modemy",      "TypSluzby",   "TypObjektu",    "InterTexts",
            "Volani",         "Services",    "Errors",      "Users",         "UsersLog",
            "JournalReplays", "CallActions", "LiftSilence", "SmsRegistered", "Workstations"};
        // Both lists are sorted because tables() gives no set order; the comparison then fails on
        // any extra or missing table.
        QStringList tables = db.tables();
        tables.sort();
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        QCOMPARE(tables, sortedExpected);

        QStringList indexes;
        QSqlQuery query(db);
        // sql IS NOT NULL skips the automatic indexes SQLite makes for keys and unique
        // constraints, leaving only the indexes created by statement.
        query.exec("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
        while (query.next())
            indexes << query.value(0).toString();
        // Only presence is checked, so extra indexes pass; the names carry the table prefix that
        // translation adds, as the index row of the translation test shows.
        for (const char* index : {"Klienti_Firma",
                                  "Mobily_MobilCislo",
                                  "Mobily_IdKlient",
                                  "Revize_IdMobil",
                                  "Modemy_ComputerName",
                                  "TypSluzby_Nazev",
                                  "TypObjektu_Nazev",
                                  "InterTexts_IdLanguage",
                                  "InterTexts_IdLanguageControlName",
                                  "Volani_IdModem",
                                  "Volani_IdMobil",
                                  "Volani_CasPrijmu",
                                  "Services_CasPrijmu",
                                  "Services_IdMobilControlName",
                                  "Errors_CasPrijmu",
                                  "Errors_IdMobilControlName",
                                  "Mobily_TelefonniTail",
                                  "Mobily_VyrobniCisloUpper",
                                  "Modemy_ComputerNameUpper",
                                  "Settings_ComputerVariableUpper"})
            QVERIFY2(indexes.contains(QLatin1String(index)), index);

        QStringList languages;
        // Ordering by Id checks the seed order as well as the set of languages.
        query.exec("SELECT IdLanguage, LanguageName FROM InterLngs ORDER BY Id");
        while (query.next())
            languages << query.value(0).toString() + ':' + query.value(1).toString();
        QCOMPARE(languages, QStringList({"0:None", "1050:Croatian", "1029:Czech", "1033:English",
                                         "1031:German", "1038:Hungarian", "1045:Polish",
                                         "1051:Slovak", "1060:Slovenian"}));

        // Exactly one seed user is expected; the final !query.next() fails on a second row.
        query.exec("SELECT UserLogin, UserPsw, FstName, SecName, UserLevel, Inserted FROM Users");
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("Administrator"));
        // The stored value must fit in 50 characters and is checked with VerifyPassword against
        // the initial administrator password rather than compared as text.
        QVERIFY(query.value(1).toString().size() <= 50);
        QVERIFY(VerifyPassword(query.value(1).toString(),
                               SecuritySettings::administratorInitialPassword(), {}));
        QCOMPARE(query.value(2).toString(), QStringLiteral("System"));
        QCOMPARE(query.value(4).toInt(), -536870912);
        QVERIFY(query.value(5).toDouble() > 40000);
        QVERIFY(!query.next());

        // Seeding fills only languages and users; each of these tables must start empty.
        for (const char* empty : {"Settings", "Udalosti", "Klienti", "Mobily", "Volani", "Errors",
                                  "Services", "UsersLog", "InterTexts", "Modemy"})
            QCOMPARE(fixture.scalar(QStringLiteral("SELECT count(*) FROM ") + empty).toInt(), 0);
    }

    void secondStartChangesNothingAndSeedsStayGone()
    {
        DispatcherFixture fixture;
        // The seeds are deleted before the restart; if the restart seeded again, the counts below
        // would be 9 and 1 instead of 0.
        fixture.dm().ExecuteSql("DELETE FROM InterLngs");
        fixture.dm().ExecuteSql("DELETE FROM Users");
        // The dump is taken after the deletions, so it already holds InterLngs=0 and Users=0, and
        // any change to the schema or to the counts makes the two dumps differ.
        const QString before = schemaDump(fixture.databasePath());
        fixture.restart();
        QCOMPARE(schemaDump(fixture.databasePath()), before);
        QCOMPARE(fixture.scalar("SELECT count(*) FROM InterLngs").toInt(), 0);
        QCOMPARE(fixture.scalar("SELECT count(*) FROM Users").toInt(), 0);
    }

    void yesNoColumnsAreNeverNull()
    {
        DispatcherFixture fixture;
        // Only ModemName is given, so Deleted and ReceiveSMS take their defaults; because NULL <>
        // TRUE is not true, a count of 1 shows Deleted is not NULL.
        fixture.dm().ExecuteSql("INSERT INTO Modemy (ModemName) VALUES ('A')");
        QCOMPARE(fixture.scalar("SELECT count(*) FROM Modemy WHERE Deleted <> TRUE").toInt(), 1);
        QCOMPARE(fixture.scalar("SELECT ReceiveSMS FROM Modemy").toInt(), 0);
    }

    void oldDatabaseGetsLateColumnsOnce()
    {
        DispatcherFixture fixture;
        // Take the five late columns away, as in a database of an older version.
        for (const char* statement :
             {"ALTER TABLE Modemy DROP COLUMN DstComputer",
              "ALTER TABLE Volani DROP COLUMN Poznamka", "ALTER TABLE Volani DROP COLUMN VyrizenoZ",
              "ALTER TABLE Services DROP COLUMN Poznamka",
              "ALTER TABLE Errors DROP COLUMN Poznamka"})
            fixture.dm().ExecuteSql(QLatin1String(statement));
        // A row written while the columns are missing shows that the upgrade keeps existing data:
        // its IdMobil reads back as 2.
        fixture.dm().ExecuteSql(
            "INSERT INTO Volani (IdModem, IdMobil, CasPrijmu) VALUES (1, 2, 3)");
        // The restart must notice the five missing columns and add them back.
        fixture.restart();
        {
            const QSqlDatabase db = fixture.dm().ADOConnMain();
            QVERIFY(db.record("Modemy").contains("DstComputer"));
            QVERIFY(db.record("Volani").contains("Poznamka"));
            QVERIFY(db.record("Volani").contains("VyrizenoZ"));
            QVERIFY(db.record("Services").contains("Poznamka"));
            QVERIFY(db.record("Errors").contains("Poznamka"));
        }
        QCOMPARE(fixture.scalar("SELECT IdMobil FROM Volani").toInt(), 2);
        // A second restart must leave the upgraded database exactly as it is, so the columns are
        // added only once.
        const QString upgraded = schemaDump(fixture.databasePath());
        fixture.restart();
        QCOMPARE(schemaDump(fixture.databasePath()), upgraded);
    }

    void settingsArePerComputer()
    {
        DispatcherFixture fixture;
        TDmMain& dm = fixture.dm();
        // LocalComputerName is a global the data module reads on each call, so changing it between
        // calls switches whose rows are read and written.
        LiftGlobal::LocalComputerName = "PC1";
        dm.SetSetting("LOGGINGTOFILE", "TRUE");
        LiftGlobal::LocalComputerName = "PC2";
        // PC2 sees nothing of PC1's setting: it gets an empty string, and false as a flag.
        QCOMPARE(dm.GetSetting("LOGGINGTOFILE"), QString());
        QVERIFY(!dm.GetFlagSetting("LOGGINGTOFILE"));
        // Two writes for PC2 that differ only in case update one row, so the table holds 2 rows,
        // one per computer.
        dm.SetSetting("LOGGINGTOFILE", "false");
        dm.SetSetting("LOGGINGTOFILE", "FALSE");
        QCOMPARE(fixture.scalar("SELECT count(*) FROM Settings").toInt(), 2);
        LiftGlobal::LocalComputerName = "PC1";
        // PC1's value survives PC2's writes and still reads as true.
        QVERIFY(dm.GetFlagSetting("LOGGINGTOFILE"));
        // A key is data, not SQL.
        dm.SetSetting("S\"|AT@GLW1'", "TRUE");
        QCOMPARE(dm.GetSetting("S\"|AT@GLW1'"), QStringLiteral("TRUE"));
    }

    void translatesJetTypesForBothEngines_data()
    {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("expected");
        // Index names are schema-wide in both engines, so the table is put in front: CasPrijmu on
        // Volani becomes Volani_CasPrijmu, and the constraint Id on T becomes T_Id; the double
        // space stays as written.
        QTest::newRow("index sqlite") << "CREATE  INDEX CasPrijmu ON Volani (CasPrijmu)" << false
                                      << "CREATE  INDEX Volani_CasPrijmu ON Volani (CasPrijmu)";
        // For SQLite, COUNTER and LONG become INTEGER, BYTE becomes TINYINT, DATETIME becomes
        // DOUBLE, TEXT(15) is kept, and LOGICAL becomes a non-null boolean defaulting to 0.
        QTest::newRow("types sqlite")
            << "CREATE TABLE T (Id COUNTER, A LONG, B BYTE, C LOGICAL, D DATETIME, E TEXT(15), "
               "CONSTRAINT Id PRIMARY KEY (Id))"
            << false
            << "CREATE TABLE T (Id INTEGER, A INTEGER, B TINYINT, C BOOLEAN NOT NULL DEFAULT 0, D "
               "DOUBLE, E TEXT(15), CONSTRAINT T_Id PRIMARY KEY (Id))";
        // For PostgreSQL the same Jet types become SERIAL, SMALLINT, a boolean defaulting to
        // FALSE, DOUBLE PRECISION and VARCHAR(15).
        QTest::newRow("types postgres")
            << "CREATE TABLE T (Id COUNTER, S SHORT, C LOGICAL, D DATETIME, E TEXT(15), CONSTRAINT "
               "Id PRIMARY KEY (Id))"
            << true
            << "CREATE TABLE T (Id SERIAL, S SMALLINT, C BOOLEAN NOT NULL DEFAULT FALSE, D DOUBLE "
               "PRECISION, E VARCHAR(15), CONSTRAINT T_Id PRIMARY KEY (Id))";
        // ALTER statements go through the same translation, so columns added by an upgrade get the
        // engine's own types.
        QTest::newRow("late column postgres")
            << "ALTER TABLE Modemy ADD COLUMN DstComputer TEXT(50)" << true
            << "ALTER TABLE Modemy ADD COLUMN DstComputer VARCHAR(50)";
    }
    void translatesJetTypesForBothEngines()
    {
        QFETCH(QString, jet);
        QFETCH(bool, postgres);
        QFETCH(QString, expected);
        QCOMPARE(DatabaseSchema::translate(jet, postgres ? DatabaseConnection::Dialect::PostgreSQL
                                                         : DatabaseConnection::Dialect::SQLite),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
