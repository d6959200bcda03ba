// The move of a filled SQLite database onto an empty PostgreSQL database, compared row by row
// by reading both.
#include "PostgresServer.h"

#include "CallRegistration.h"
#include "DatabaseConnection.h"
#include "DatabaseMigration.h"
#include "DispatcherMessages.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "TDmMain.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Text with Czech diacritics, put into several text columns so that the row comparison also proves
// non-ASCII characters come through the move unchanged.
const QString Czech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");

// A connection of its own to either side, closed with it.
class Reader
{
public:
    // Each reader takes the next number of the shared counter for its connection name, so a source
    // and a target reader can be open at once; the location is either a SQLite file path or a
    // server URL, and both are used below.
    explicit Reader(const QString& location) : name_(QStringLiteral("reader-%1").arg(++count_))
    {
        DatabaseConnection::open(name_, location);
    }
    // Drops the named connection when the reader goes; tableRows keeps its query local, so no
    // query on the connection is still alive by then.
    ~Reader() { QSqlDatabase::removeDatabase(name_); }
    // Passing false returns the connection opened in the constructor without opening it again.
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    // Shared by all readers and only counted up, so no two readers in one run get the same name.
    static inline int count_ = 0;
    QString name_;
};

// Every row of a table as text, in key order, with yes/no as 1/0 and numbers exactly.
QStringList tableRows(const Reader& reader, const QString& table)
{
    QSqlQuery query(reader.db());
    // There is no ORDER BY here; the order of rows is fixed only by the sort at the end.
    query.exec(QStringLiteral("SELECT * FROM %1").arg(table));
    QStringList rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QStringList cells;
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = record.value(i);
            QString cell;
            // Each cell becomes text. NULL is written as the word NULL. Booleans become 1 or 0, so
            // a column that one engine reports as a boolean and the other as an integer compares
            // equal. Doubles get 17 significant digits, so a day number such as 45599.5 never
            // prints the same as a nearby different value.
            if (value.isNull())
                cell = QStringLiteral("NULL");
            else if (value.metaType().id() == QMetaType::Bool)
                cell = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            else if (value.metaType().id() == QMetaType::Double)
                cell = QString::number(value.toDouble(), 'g', 17);
            else
                cell = value.toString();
            // Field names are lowered so the same column compares equal whatever letter case each
            // engine reports.
            cells << record.fieldName(i).toLower() + QLatin1Char('=') + cell;
        }
        // Each cell starts with its field name, so sorting the cells orders them by name and makes
        // the column order of SELECT * irrelevant.
        cells.sort();
        rows << cells.join(QLatin1Char('|'));
    }
    // Rows are sorted as text, not by key, so both sides line up however each engine returns them;
    // duplicates stay, so a doubled row is still seen.
    rows.sort();
    return rows;
}

// Sets the home folder and the database the way command-line arguments would, before OpenDatabase
// reads them; the database is either the SQLite path or the server URL.
void openOn(TDmMain& dm, const QString& home, const QString& database)
{
    ProgramPaths::init({QStringLiteral("--home"), home, QStringLiteral("--database"), database});
    dm.OpenDatabase();
}

} // namespace

// The SQLite source is made and filled once in initTestCase; each test migrates it into its own
// new PostgreSQL database, "moved" or "used", so neither test sees the other's target.
class TestMigration : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Made only when server binaries are found; without them initTestCase skips and no test runs.
    std::unique_ptr<PostgresServer> server;
    QString sqlite;

    // Writes one or two rows into each table, mixing NULLs, booleans, fractional day numbers and
    // Czech text, so every kind of value the comparison handles has to cross over.
    void fill(TDmMain& dm)
    {
        const double day = 45600.5; // a day number with a time of day
        dm.SetSetting(QStringLiteral("LOGGINGTOFILE"), QStringLiteral("TRUE"));
        dm.ExecuteSql(QStringLiteral("INSERT INTO Udalosti (Cas, ComputerName, IdModem, ModemName, "
                                     "Udalost) VALUES (?, 'PC1', 0, NULL, ?)"),
                      {day, Czech});
        // The second client has an end date and the first has NULL; their keys 1 and 2 are what
        // the Mobily rows below refer to.
        dm.ExecuteSql(QStringLiteral("INSERT INTO Klienti (Firma, Obec, Ukonceno) VALUES (?, "
                                     "'Brno', NULL), ('Ukončený', 'Zlín', ?)"),
                      {Czech, day - 10});
        dm.ExecuteSql(QStringLiteral("INSERT INTO Mobily (IdKlient, TelefonniCislo, VyrobniCislo, "
                                     "Obec, Ukonceno) VALUES (1, '012345678', 'SN-1', ?, NULL), "
                                     "(2, '0987', 'SN-2', 'Ústí', ?)"),
                      {Czech, day - 3});
        dm.ExecuteSql(QStringLiteral("INSERT INTO Revize (IdMobil, DatumRevize, Provedl, Deleted) "
                                     "VALUES (1, ?, 'Novák', FALSE), (2, ?, NULL, TRUE)"),
                      {day - 30, day - 60});
        dm.ExecuteSql(
            QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, ComPort, "
                           "TypeCall, DeviceName, Deleted, ReceiveSMS, DstComputer) "
                           "VALUES ('Deska', 'PC1', 0, 0, 'HLV0001', FALSE, TRUE, NULL)"));
        dm.ExecuteSql(QStringLiteral("INSERT INTO TypSluzby (Nazev) VALUES (?)"), {Czech});
        dm.ExecuteSql(QStringLiteral("INSERT INTO TypObjektu (Nazev) VALUES ('Věžák')"));
        dm.ExecuteSql(QStringLiteral("INSERT INTO InterTexts (IdLanguage, ControlName, "
                                     "DisplayName, Hint) VALUES (1029, 'BtnCloseCall', ?, NULL)"),
                      {Czech});
        // Keys with a gap, as deleted rows of the original engine leave them.
        dm.ExecuteSql(QStringLiteral("INSERT INTO Volani (IdVolani, IdModem, IdMobil, CasPrijmu, "
                                     "CasVyrizeni, PrijatyKod) VALUES (7, 1, 1, ?, NULL, 'CLIP: "
                                     "012345678'), (41, 1, -1, ?, ?, NULL)"),
                      {day, day - 1, day - 0.5});
        dm.ExecuteSql(QStringLiteral("INSERT INTO Services (CasPrijmu, IdMobil, IdModem, Poznamka) "
                                     "VALUES (?, 1, 1, ?)"),
                      {day, Czech});
        dm.ExecuteSql(QStringLiteral("INSERT INTO Errors (CasPrijmu, CasSMS, IdMobil, IdModem, "
                                     "SmsText) VALUES (?, NULL, 2, 1, ?)"),
                      {day, Czech});
        dm.ExecuteSql(QStringLiteral("INSERT INTO UsersLog (IdUser, ActionTime, ActionTxt) VALUES "
                                     "(1, ?, 'Přihlášení')"),
                      {day});
        dm.ExecuteSql(
            QStringLiteral("INSERT INTO JournalReplays (EntryId, TableName, RecordKey, "
                           "Replayed, ComputerName) VALUES ('e-1', 'Volani', 7, ?, 'PC1')"),
            {day});
    }

private slots:
    // Runs once before the tests: it starts the server, sets up program state and default
    // messages, and fills the source file; the source TDmMain is local, so it is gone before any
    // migration reads the file.
    void initTestCase()
    {
        if (PostgresServer::binaries().isEmpty())
            QSKIP("no PostgreSQL server binaries");
        server = std::make_unique<PostgresServer>();
        QVERIFY2(server->init(), qPrintable(server->error()));
        LiftGlobal::InitProgramState();
        LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
        sqlite = dir.filePath(QStringLiteral("Movexa.db"));
        TDmMain source;
        openOn(source, dir.path(), sqlite);
        fill(source);
    }

    void everyRowEqualAndKeysContinue()
    {
        QVERIFY2(server->createDatabase(QStringLiteral("moved")), qPrintable(server->error()));
        const QString url = server->url(QStringLiteral("moved"));
        QStringList progress;
        // The third value, false, keeps a non-empty target from being emptied;
        // targetWithDataIsRefused passes true to allow that.
        DatabaseMigration migration({sqlite, url, false},
                                    [&progress](const QString& line) { progress << line; });
        // Run returns one count pair for each moved table; each target count must match its source
        // count before any rows are compared.
        const QList<DatabaseMigration::TableCount> counts = migration.Run();
        QVERIFY(!counts.isEmpty());
        for (const auto& count : counts)
            QCOMPARE(count.target, count.source);

        QStringList tables;
        {
            // Both readers close at the end of this block, before the program itself opens the
            // target below.
            const Reader source(sqlite);
            const Reader target(url);
            for (const auto& count : counts) {
                tables << count.table;
                QCOMPARE(tableRows(target, count.table), tableRows(source, count.table));
            }
        }
        // These tables must be among the moved ones and must have had rows in the source; fill
        // does not write Settings, InterLngs or Users, so those rows come from opening the source
        // database.
        for (const char* filled :
             {"Settings", "Udalosti", "Klienti", "Mobily", "Revize", "InterLngs", "Modemy",
              "TypSluzby", "TypObjektu", "InterTexts", "Volani", "Services", "Errors", "Users",
              "UsersLog", "JournalReplays"}) {
            QVERIFY2(tables.contains(QLatin1String(filled)), filled);
            // The contains check above has already returned on a missing table, so count points at
            // a real entry here.
            const auto count = std::find_if(counts.begin(), counts.end(), [filled](const auto& c) {
                return c.table == QLatin1String(filled);
            });
            QVERIFY2(count->source > 0, filled);
        }

        TDmMain target;
        openOn(target, dir.path(), url);
        CallRegistration registration(target);
        // The migrated Volani holds keys 7 and 41, so a new call gets 42: the key sequence
        // continues after the highest moved key, not after the row count of 2. SN-1 is found as
        // lift 1.
        const RegisteredRecord record = registration.RegisterCall(
            QStringLiteral("+420012345678"), QStringLiteral("SN-1"), 1, 0, {}, 0);
        QCOMPARE(record.key, 42);
        QCOMPARE(record.idMobil, 1);
        // The same holds for Klienti: two moved rows with keys 1 and 2, so the next client gets 3.
        target.ExecuteSql(QStringLiteral("INSERT INTO Klienti (Firma) VALUES ('Nový')"));
        QCOMPARE(target.SelectValue(QStringLiteral("SELECT max(IdKlient) FROM Klienti")).toInt(),
                 3);
    }

    // A target holding data is refused and stays as it was, unless it may be emptied first.
    void targetWithDataIsRefused()
    {
        // This is a separate database from the one in everyRowEqualAndKeysContinue, so the target
        // starts with only what opening it seeds.
        QVERIFY2(server->createDatabase(QStringLiteral("used")), qPrintable(server->error()));
        const QString url = server->url(QStringLiteral("used"));
        {
            TDmMain target; // a dispatcher started on it: seeded languages and administrator
            openOn(target, dir.path(), url);
            // One call row on top of the seeded data makes the target count as holding data.
            target.ExecuteSql(
                QStringLiteral("INSERT INTO Volani (IdModem, CasPrijmu) VALUES (9, 1)"));
        }
        // Without permission to empty the target, Run must throw.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, DatabaseMigration({sqlite, url, false}).Run());
        {
            TDmMain target;
            openOn(target, dir.path(), url);
            // The call row is still there and no client arrived, so the refused run changed
            // nothing.
            QCOMPARE(target.SelectValue(QStringLiteral("SELECT count(*) FROM Volani")).toInt(), 1);
            QCOMPARE(target.SelectValue(QStringLiteral("SELECT count(*) FROM Klienti")).toInt(), 0);
        }
        // With true the target is emptied first; Users is compared too, so the administrator
        // seeded on the target does not remain beside the moved users.
        DatabaseMigration({sqlite, url, true}).Run();
        const Reader source(sqlite);
        const Reader target(url);
        QCOMPARE(tableRows(target, QStringLiteral("Volani")),
                 tableRows(source, QStringLiteral("Volani")));
        QCOMPARE(tableRows(target, QStringLiteral("Users")),
                 tableRows(source, QStringLiteral("Users")));
    }
};

// No window is needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestMigration)
#include "tst_migration.moc"
