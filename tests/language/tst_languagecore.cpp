/*
 * Tests the language editor's logic (copying between languages, saving texts, importing another
 * database file and exchanging CSV) on databases built by the dispatcher's own code. The
 * engine-driven tests run once on SQLite and once on PostgreSQL. The PostgreSQL row is skipped
 * when initTestCase found no server binaries or the server would not start. Each test builds a
 * fresh fixture and checks results through the fixture's sorted row listings. The failure tests
 * take a listing before the operation and compare it afterwards, to prove that a refused import or
 * CSV left the database as it was.
 */
#include "fixture_language.h"

#include "PostgresServer.h"

#include "InterTextsStore.h"
#include "LanguageMessages.h"
#include "LiftGlobal.h"
#include "TextsCsv.h"
#include "TextsImport.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <optional>

// The editor's logic on real Movexa databases: copying, the import of another database file and
// the CSV exchange, on a SQLite file and on PostgreSQL.
class TestLanguageCore : public QObject
{
    Q_OBJECT

    PostgresServer server;
    // Stays false unless initTestCase found the binaries and the server started. database() reads
    // it to decide whether PostgreSQL fixtures can be made.
    bool postgresReady = false;

    // Adds the shared data column, so each engine test runs once per engine.
    static void addEngineRows()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }

    // Builds a new database on every call; on PostgreSQL each gets its own database name from the
    // fixture counter. Returns null for PostgreSQL when no server is ready, and callers turn that
    // null into a QSKIP.
    std::unique_ptr<LanguageDatabase> database(const QString& engine)
    {
        if (engine == QLatin1String("postgresql")) {
            if (!postgresReady)
                return nullptr;
            return std::make_unique<LanguageDatabase>(&server);
        }
        return std::make_unique<LanguageDatabase>();
    }

private slots:
    void initTestCase()
    {
        // The binaries are checked first, so with none installed server.init() is never attempted.
        postgresReady = !PostgresServer::binaries().isEmpty() && server.init();
        LiftGlobal::LoadDefaultMessages(LanguageMessages(), LanguageMessageCount(), true);
    }

    void copyButtonState_data()
    {
        QTest::addColumn<std::optional<int>>("source");
        QTest::addColumn<std::optional<int>>("target");
        QTest::addColumn<bool>("enabled");
        // The rows read 0 as the base language. Copying is enabled only when both languages are
        // set, they differ and the target is not the base; "base into German" (0 to 1031) is the
        // one row that passes.
        QTest::newRow("no target") << std::optional<int>(0) << std::optional<int>() << false;
        QTest::newRow("no source") << std::optional<int>() << std::optional<int>(1031) << false;
        QTest::newRow("same language")
            << std::optional<int>(1031) << std::optional<int>(1031) << false;
        QTest::newRow("target is the base")
            << std::optional<int>(1031) << std::optional<int>(0) << false;
        QTest::newRow("base into German")
            << std::optional<int>(0) << std::optional<int>(1031) << true;
    }
    void copyButtonState()
    {
        QFETCH(std::optional<int>, source);
        QFETCH(std::optional<int>, target);
        QFETCH(bool, enabled);
        QCOMPARE(InterTextsStore::CopyEnabled(source, target), enabled);
    }

    // The base language into a new one fills it; a second copy adds nothing, and rows the
    // target had stay as they were.
    void copyFillsMissingRowsOnce_data() { addEngineRows(); }
    void copyFillsMissingRowsOnce()
    {
        QFETCH(QString, engine);
        const auto fixture = database(engine);
        if (!fixture)
            QSKIP("no PostgreSQL server here");
        fixture->addText(0, "BtnCopyLng", "Kopírovat >>", "");
        fixture->addText(0, "1001", "Opravdu vymazat modem:", "");
        fixture->addText(0, "LblHint", "Nápověda", "tip");
        fixture->addText(1031, "1001", "Modem wirklich löschen:", "");
        InterTextsStore store(fixture->db());
        // The base has three rows and German already has 1001. Only BtnCopyLng and LblHint are
        // added, so the call returns 2. The German 1001 keeps its own text, and LblHint brings its
        // hint "tip" along.
        QCOMPARE(store.CopyMissing(0, 1031), 2);
        const QStringList expected = {"1001|Modem wirklich löschen:|", "BtnCopyLng|Kopírovat >>|",
                                      "LblHint|Nápověda|tip"};
        QCOMPARE(fixture->texts(1031), expected);
        QCOMPARE(store.CopyMissing(0, 1031), 0);
        QCOMPARE(fixture->texts(1031), expected);
        QCOMPARE(fixture->texts(0).size(), 3);
    }

    void saveRefusesLongTexts()
    {
        LanguageDatabase fixture;
        fixture.addText(1031, "BtnCopyLng", "Kopieren", "");
        InterTextsStore store(fixture.db());
        // 150 copies of a two-byte UTF-8 letter are accepted, so the limit counts characters, not
        // bytes. 151 characters are refused below.
        store.SaveTexts(1031, "BtnCopyLng", QString(150, QChar(u'ł')), "Hinweis");
        QCOMPARE(fixture.texts(1031),
                 QStringList{"BtnCopyLng|" + QString(150, QChar(u'ł')) + "|Hinweis"});
        // An over-long text throws std::runtime_error, and so does an over-long hint. The last
        // check shows that the refused hint did not replace "Hinweis".
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 store.SaveTexts(1031, "BtnCopyLng", QString(151, 'x'), ""));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 store.SaveTexts(1031, "BtnCopyLng", "ok", QString(151, 'x')));
        QCOMPARE(fixture.texts(1031).first().section('|', 2), QStringLiteral("Hinweis"));
    }

    // The three rules per imported row, on either engine for the own texts.
    void importAppliesTheRules_data() { addEngineRows(); }
    void importAppliesTheRules()
    {
        QFETCH(QString, engine);
        const auto fixture = database(engine);
        if (!fixture)
            QSKIP("no PostgreSQL server here");
        // Three rules are checked. A row with its own non-blank text keeps text and hint ("Kept").
        // A row whose text is only spaces takes both the imported text and the imported hint
        // ("Blank"). A key the own database lacks is added, and only its first occurrence counts
        // ("Added"). That gives added 1 and replaced 1.
        fixture->addText(1033, "Kept", "Own text", "own hint");
        fixture->addText(1033, "Blank", "   ", "old hint");
        const QString other =
            fixture->otherDatabase("other.db", {{1033, "Kept", "Imported", "imported hint"},
                                                {1033, "Blank", "Filled", "new hint"},
                                                {1045, "Added", "Dodane, \"cytat\"", "ąę"},
                                                {1045, "Added", "Second of the same key", ""}});
        QSqlDatabase db = fixture->db();
        const TextsImport::Result result = TextsImport::ImportDatabaseFile(db, other);
        QCOMPARE(result.added, 1);
        QCOMPARE(result.replaced, 1);
        QCOMPARE(fixture->allTexts(),
                 QStringList({"1033|Blank|Filled|new hint", "1033|Kept|Own text|own hint",
                              "1045|Added|Dodane, \"cytat\"|ąę"}));

        // All rows exist with texts now: a second import changes nothing.
        const TextsImport::Result again = TextsImport::ImportDatabaseFile(db, other);
        // All three rows now hold text, so the first and third rules change nothing; added plus
        // replaced is 0 and the row count stays at 3.
        QCOMPARE(again.added + again.replaced, 0);
        QCOMPARE(fixture->allTexts().size(), 3);
    }

    // Whatever goes wrong, the own texts are as before and the database's message comes back.
    void importFailureChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // part of the error text
        QTest::newRow("not a database") << "text file"
                                        << "not a database";
        QTest::newRow("no InterTexts") << "no table"
                                       << "InterTexts";
        // An empty expected part is contained in any error text, so this row only needs the import
        // to throw a std::runtime_error.
        QTest::newRow("missing file") << "missing"
                                      << "";
        QTest::newRow("text too long") << "long text"
                                       << "Text je delší";
        QTest::newRow("fails half-way") << "half-way"
                                        << "refused";
    }
    void importFailureChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        LanguageDatabase fixture;
        fixture.addText(1033, "Kept", "Own text", "");
        fixture.addText(1033, "Blank", "", "");
        QString path = fixture.folder() + "/other.db";
        if (kind == "text file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is plain text, so the import must reject it as not being a database.
            file.write("ControlName;DisplayName\nBtnCopyLng;Copy\n");
        } else if (kind == "no table") {
            path = fixture.otherDatabase("other.db", {});
            // A separate SQLite connection drops the table from the other file. Its handle is
            // cleared before removeDatabase so the name can be released.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "notable");
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec("DROP TABLE InterTexts"));
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase("notable");
        } else if (kind == "long text") {
            // The first row would fit. The second exceeds 150 characters, and the first must not
            // remain after the second is refused.
            path = fixture.otherDatabase(
                "other.db", {{1033, "New", "fits", ""}, {1033, "Blank", QString(151, 'x'), ""}});
        } else if (kind == "half-way") {
            // The own database refuses the third row; the two before it must not stay.
            fixture.exec("CREATE TRIGGER refuse BEFORE INSERT ON InterTexts WHEN "
                         "NEW.ControlName = 'Third' BEGIN SELECT RAISE(ABORT, 'refused'); END");
            // Blank would be filled and First and Second added before the trigger refuses Third.
            // The test requires that all of them are undone.
            path = fixture.otherDatabase("other.db", {{1033, "Blank", "Filled", ""},
                                                      {1033, "First", "1", ""},
                                                      {1033, "Second", "2", ""},
                                                      {1033, "Third", "3", ""}});
        }
        // The listing taken before the import, compared afterwards to prove nothing changed.
        const QStringList before = fixture.allTexts();
        QSqlDatabase db = fixture.db();
        try {
            TextsImport::ImportDatabaseFile(db, path);
            QFAIL("the import did not fail");
        } catch (const std::runtime_error& error) {
            // The error text itself becomes the failure message when the expected part is missing
            // from it.
            QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
        }
        QCOMPARE(fixture.allTexts(), before);
    }

    // Texts in the forms translators write: Czech, German and Polish letters, commas, quotes
    // and line breaks survive an export and an import.
    void csvRoundTrip_data() { addEngineRows(); }
    void csvRoundTrip()
    {
        QFETCH(QString, engine);
        const auto fixture = database(engine);
        if (!fixture)
            QSKIP("no PostgreSQL server here");
        fixture->addText(0, "1001", "Opravdu vymazat modem:", "");
        fixture->addText(0, "LblHint", "Řádek, \"čárka\"", "dva\r\nřádky");
        fixture->addText(1031, "1001", "Modem wirklich löschen?", "Größe");
        InterTextsStore store(fixture->db());
        // The export comes back as three records: the header, then 1001, then LblHint. Each has
        // five fields: control name, source text, source hint, target text and target hint.
        // LblHint has no German row yet, so its target fields are empty.
        const QByteArray exported = store.ExportCsv(0, 1031);
        QList<TextsCsv::Record> records = TextsCsv::read(exported);
        QCOMPARE(records.size(), 3);
        QCOMPARE(records[2].fields,
                 QStringList({"LblHint", "Řádek, \"čárka\"", "dva\r\nřádky", "", ""}));

        // The translator fills the new row and changes the old one, in Polish.
        QList<QStringList> edited;
        for (const TextsCsv::Record& record : records)
            edited << record.fields;
        // edited[1] is the 1001 row and edited[2] the LblHint row. Index 3 holds the target text
        // and index 4 the target hint.
        edited[1][3] = "Naprawdę usunąć modem, \"COM\"?";
        edited[2][3] = "Wskazówka: żółć";
        edited[2][4] = "linia 1\nlinia 2, \"ź\"";
        // Both rows change, so the import returns 2. 1001 keeps its hint "Größe" because field 4
        // of that row was left as exported.
        QCOMPARE(store.ImportCsv(1031, TextsCsv::write(edited)), 2);
        QCOMPARE(fixture->texts(1031),
                 QStringList({"1001|Naprawdę usunąć modem, \"COM\"?|Größe",
                              "LblHint|Wskazówka: żółć|linia 1\nlinia 2, \"ź\""}));
        // The base language is untouched, and the same file again changes nothing.
        QCOMPARE(fixture->texts(0).size(), 2);
        // Importing the same content a second time finds every text already equal and changes no
        // row.
        QCOMPARE(store.ImportCsv(1031, TextsCsv::write(edited)), 0);
    }

    void malformedCsvIsRefused_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("line");
        const QByteArray header = "ControlName,SourceDisplayName,SourceHint,TargetDisplayName,"
                                  "TargetHint\r\n";
        QTest::newRow("no header") << QByteArray("1001,a,b,c,d\r\n") << 1;
        QTest::newRow("too few fields") << header + "1001,a,b,c,d\r\nLblHint,a,b,c\r\n" << 3;
        QTest::newRow("quote not closed")
            << header + "1001,a,b,c,d\r\nLblHint,a,b,\"open\r\nstill,open\r\n"
            << 3;
        QTest::newRow("quote inside a field") << header + "1001,a,b,c\"d\",e\r\n" << 2;
        QTest::newRow("text too long") << header + "1001,a,b," + QByteArray(151, 'x') + ",\r\n"
                                       << 2;
        QTest::newRow("line counted across a quoted break")
            << header + "1001,\"a\r\nb\",b,c,d\r\nLblHint,a\r\n"
            << 4;
        QTest::newRow("no control name") << header + ",a,b,c,d\r\n" << 2;
    }
    void malformedCsvIsRefused()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, line);
        LanguageDatabase fixture;
        fixture.addText(1031, "1001", "Modem wirklich löschen?", "");
        const QStringList before = fixture.allTexts();
        InterTextsStore store(fixture.db());
        try {
            // A malformed file must throw MalformedCsv carrying the line. The comparison that
            // follows requires that the German row is still unchanged.
            store.ImportCsv(1031, csv);
            QFAIL("the file was taken");
        } catch (const TextsCsv::MalformedCsv& error) {
            QCOMPARE(error.line(), line);
        }
        QCOMPARE(fixture.allTexts(), before);
    }
};

QTEST_MAIN(TestLanguageCore)
#include "tst_languagecore.moc"
