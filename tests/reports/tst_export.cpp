/*
 * Checks the spreadsheet and CSV export against a small SQLite table that initTestCase builds
 * once. Each export test opens a query on it through result, hands the data set to
 * ResultExport::write, and reads the file back, either through ReadSheet for .xls and .xlsx or as
 * raw text and bytes. Lower-level tests drive TXlsWriter on a memory buffer and call
 * CsvSheetWriter::quoted directly. All files go to one temporary directory that lives as long as
 * the test object, and the named connection is removed in cleanupTestCase after the last test.
 */
#include "fixture_reports.h"

#include "CsvSheetWriter.h"
#include "ResultExport.h"
#include "SqlDataSet.h"
#include "TXlsWriter.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The spreadsheet export, read back by readers the project did not write: xlrd (.xls),
// openpyxl (.xlsx) and the CSV rules.
class TestExport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // One named connection, shared by every test. It is opened on a file in dir and removed again
    // in cleanupTestCase.
    QSqlDatabase db;

    // A result of day numbers (REAL), integers, Czech texts and nulls.
    std::unique_ptr<SqlDataSet> result(const QString& statement)
    {
        auto dataSet = std::make_unique<SqlDataSet>();
        dataSet->setConnection(db);
        dataSet->setStatement(statement);
        // A failed open is only warned about. The returned set is then empty, and the caller's own
        // comparisons fail instead.
        if (!dataSet->open())
            qWarning() << dataSet->lastErrorText();
        return dataSet;
    }

private slots:
    void initTestCase()
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("export"));
        db.setDatabaseName(dir.filePath(QStringLiteral("export.db")));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TABLE Calls (CasPrijmu DOUBLE, Pocet INTEGER, Obec TEXT(50), Poznamka "
            "TEXT(255), Flag BOOLEAN)")));
        // 300 characters, more than the 255 that the .xls export keeps, as
        // readersSeeWhatWasWritten checks.
        const QString longText = QString(300, QChar(u'ř'));
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO Calls VALUES (?, ?, ?, ?, ?)")));
        // Three rows. The first has a date at noon, 70000 and padded text. The second has a null
        // town and the long text. The third has a null date, a negative number and a town holding
        // a comma and quotes.
        const QVariantList rows[] = {
            {39000.5, 70000, QStringLiteral("Ústí nad Labem"), QStringLiteral(" abc "), 1},
            {39001.0, 12, QVariant(), longText, 0},
            {QVariant(), -5, QStringLiteral("Žďár, \"nad\" Sázavou"), QVariant(), 0},
        };
        for (const QVariantList& row : rows) {
            for (const QVariant& value : row)
                query.addBindValue(value);
            QVERIFY(query.exec());
        }
    }

    void cleanupTestCase()
    {
        // The handle is dropped before removeDatabase, which warns while any handle still uses the
        // connection.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("export"));
    }

    void readersSeeWhatWasWritten_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("dateKind");
        // Every format reads its dates back with kind "d". A name without a known extension is
        // written as .xls.
        QTest::newRow("xls") << "result.xls"
                             << "d";
        QTest::newRow("xlsx") << "result.xlsx"
                              << "d";
        QTest::newRow("no extension is xls") << "result.dat"
                                             << "d";
    }

    void readersSeeWhatWasWritten()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, dateKind);
        // GROUP BY rowid makes each group a single row. Max(CasPrijmu) therefore equals CasPrijmu,
        // but it reaches the export as a computed column with no declared type.
        auto data = result(QStringLiteral("SELECT CasPrijmu, Pocet, Obec, Poznamka, Flag, "
                                          "Max(CasPrijmu) AS Nejnovejsi FROM Calls GROUP BY "
                                          "rowid ORDER BY rowid"));
        const QString path = dir.filePath(fileName);
        const QStringList titles{"Čas příjmu", "Počet", "Obec", "Poznámka", "Příznak", "Poslední"};
        const ResultExport::Result written = ResultExport::write(path, titles, data.get());
        QCOMPARE(written.outcome, ResultExport::Outcome::Written);
        // Three data rows are written, and the file read back adds the header row.
        QCOMPARE(written.rows, 3);

        const QJsonArray rows = ReadSheet(path);
        QCOMPARE(rows.size(), 4);
        const QJsonArray header = rows[0].toArray();
        QCOMPARE(header[0].toArray()[1].toString(), QStringLiteral("Čas příjmu"));
        QCOMPARE(header[5].toArray()[1].toString(), QStringLiteral("Poslední"));

        const QJsonArray first = rows[1].toArray();
        QCOMPARE(first[0].toArray()[0].toString(), dateKind);
        QCOMPARE(first[0].toArray()[1].toDouble(), 39000.5);
        QCOMPARE(first[1].toArray()[0].toString(), QStringLiteral("n"));
        QCOMPARE(first[1].toArray()[1].toDouble(), 70000.0); // not its low 16 bits
        QCOMPARE(first[2].toArray()[1].toString(), QStringLiteral("Ústí nad Labem"));
        // The padded " abc " comes back trimmed.
        QCOMPARE(first[3].toArray()[1].toString(), QStringLiteral("abc"));
        // SQLite keeps a logical value as an integer.
        QCOMPARE(first[4].toArray()[1].toDouble(), 1.0);
        // A date computed by the engine (no declared type) is a day number as well.
        QCOMPARE(first[5].toArray()[0].toString(), dateKind);
        QCOMPARE(first[5].toArray()[1].toDouble(), 39000.5);

        const QJsonArray second = rows[2].toArray();
        QVERIFY(second[2].isNull()); // null: no cell, the others keep their columns
        QCOMPARE(second[0].toArray()[0].toString(), dateKind);
        QCOMPARE(second[0].toArray()[1].toDouble(), 39001.0);
        QCOMPARE(second[1].toArray()[1].toDouble(), 12.0);
        const QString cut = second[3].toArray()[1].toString();
        // The 300-character text stays whole in .xlsx and is cut to 255 in .xls, and in the .dat
        // case too.
        QCOMPARE(cut.size(), fileName.endsWith(QLatin1String(".xlsx")) ? 300 : 255);

        const QJsonArray third = rows[3].toArray();
        QVERIFY(third[0].isNull());
        QCOMPARE(third[1].toArray()[1].toDouble(), -5.0);
        QCOMPARE(third[2].toArray()[1].toString(), QStringLiteral("Žďár, \"nad\" Sázavou"));
    }

    void csvIsUtf8WithQuoting()
    {
        auto data =
            result(QStringLiteral("SELECT CasPrijmu, Pocet, Obec FROM Calls ORDER BY rowid"));
        const QString path = dir.filePath(QStringLiteral("result.csv"));
        QCOMPARE(ResultExport::write(path, {"Čas", "Počet", "Obec"}, data.get()).outcome,
                 ResultExport::Outcome::Written);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // 39000.5 is written as 10.10.2006 12:00:00 and 39001.0 as midnight the next day. A null
        // gives an empty field, and a field holding a comma and quotes is quoted with each inner
        // quote doubled.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("Čas,Počet,Obec\r\n"
                                "10.10.2006 12:00:00,70000,Ústí nad Labem\r\n"
                                "11.10.2006 00:00:00,12,\r\n"
                                ",-5,\"Žďár, \"\"nad\"\" Sázavou\"\r\n"));
    }

    void emptyResultGivesTheBareRecords()
    {
        // WHERE 0 selects nothing, which leaves only the fixed records and the header cell.
        auto data = result(QStringLiteral("SELECT Obec FROM Calls WHERE 0"));
        const QString path = dir.filePath(QStringLiteral("empty.xls"));
        QCOMPARE(ResultExport::write(path, {"Obec"}, data.get()).outcome,
                 ResultExport::Outcome::Written);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected = QByteArray::fromHex(
            "0904 0600 0000 1000 0000"                                 // start
            "4200 0200 e204"                                           // code page 1250
            "1e04 0a00 0000 07 47656e6572616c"                         // format 0 "General"
            "1e04 1600 0000 13 64642e6d6d2e797979792068683a6d6d3a7373" // format 1: dates
            "4304 0c00 00 00 f5ff 00 00 0000 00000000"                 // XF 0: the "General" style
            "4304 0c00 00 01 0100 00 04 0000 00000000"                 // XF 1: cells in format 1
            "0002 0a00 0000 ffff 0000 ffff 0000"                       // dimensions
            "0400 0c00 0000 0000 000000 04 4f626563"                   // "Obec" at row 0, column 0
            "0a00 0000");                                              // end
        // Comparing hex on both sides prints readable bytes on a mismatch. The whole file must
        // match byte for byte.
        QCOMPARE(file.readAll().toHex(), expected.toHex());
    }

    void writerRecords_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("record");
        const auto int32 = [](qint32 v) {
            // Values are passed as their raw bytes in memory, the form in which writeCell receives
            // them.
            return QByteArray(reinterpret_cast<const char*>(&v), 4);
        };
        const double number = 1.5;
        const quint8 yes = 7;
        QTest::newRow("integer") << int(TXlsWriter::Integer) << int32(65535)
                                 << QByteArray::fromHex("0200 0900 0100 0200 000000 ffff");
        // 65535 fits the integer row. 70000 is expected in a record that begins like the 1.5
        // number row's, so values past 16 bits are not cut.
        QTest::newRow("integer above 16 bits")
            << int(TXlsWriter::Integer) << int32(70000)
            << QByteArray::fromHex("0300 0f00 0100 0200 000000 000000000017f140");
        QTest::newRow("number") << int(TXlsWriter::Number)
                                << QByteArray(reinterpret_cast<const char*>(&number), 8)
                                << QByteArray::fromHex(
                                       "0300 0f00 0100 0200 000000 000000000000f83f");
        QTest::newRow("text in code page 1250")
            << int(TXlsWriter::Text) << QByteArray("Čáp\0", 5)
            << QByteArray::fromHex("0400 0b00 0100 0200 000000 03 c8e170");
        QTest::newRow("boolean") << int(TXlsWriter::Boolean)
                                 << QByteArray(reinterpret_cast<const char*>(&yes), 1)
                                 << QByteArray::fromHex("0500 0900 0100 0200 000000 0100");
        QTest::newRow("date and time: XF 1")
            << int(TXlsWriter::DateTime) << QByteArray(reinterpret_cast<const char*>(&number), 8)
            << QByteArray::fromHex("0302 0e00 0100 0200 0100 000000000000f83f");
        QTest::newRow("blank") << int(TXlsWriter::Blank) << QByteArray()
                               << QByteArray::fromHex("0100 0700 0100 0200 000000");
        // An unknown kind writes nothing yet still reports success, which writerRecords checks
        // against an empty record.
        QTest::newRow("unknown kind") << 3 << QByteArray() << QByteArray();
    }

    void writerRecords()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, record);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TXlsWriter writer(&buffer);
        QVERIFY(writer.ok());
        // Records that the constructor wrote are skipped, so only this cell's bytes are compared.
        const qint64 before = buffer.pos();
        QVERIFY(writer.writeCell(kind, 1, 2, value.isEmpty() ? nullptr : value.constData()));
        QCOMPARE(buffer.data().mid(before).toHex(), record.toHex());
        // Row 65536 lies past the last row an .xls sheet holds.
        QVERIFY(!writer.writeCell(TXlsWriter::Blank, 65536, 0, nullptr));
    }

    void moreRowsThanXlsHoldsIsRefused()
    {
        // 65,536 rows, one above maxRows. With the header they would need 65,537 rows, while .xls
        // takes 65,535 data rows under the header.
        auto data = result(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                          "FROM n WHERE i < 65536) SELECT i FROM n"));
        const QString path = dir.filePath(QStringLiteral("big.xls"));
        const ResultExport::Result refused = ResultExport::write(path, {"i"}, data.get());
        QCOMPARE(refused.outcome, ResultExport::Outcome::TooManyRows);
        QCOMPARE(refused.maxRows, 65535);
        // No file is left behind.
        QVERIFY(!QFile::exists(path));
        const QString xlsx = dir.filePath(QStringLiteral("big.xlsx"));
        // The same data set is exported again as .xlsx, which holds all 65,536 rows plus the
        // header.
        QCOMPARE(ResultExport::write(xlsx, {"i"}, data.get()).outcome,
                 ResultExport::Outcome::Written);
        const QJsonArray rows = ReadSheet(xlsx);
        QCOMPARE(rows.size(), 65537);
        QCOMPARE(rows.last().toArray()[0].toArray()[1].toDouble(), 65536.0);
    }

    void cancelledExportLeavesTheOldFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("xls") << "keep.xls";
        QTest::newRow("xlsx") << "keep.xlsx";
        QTest::newRow("csv") << "keep.csv";
    }

    void cancelledExportLeavesTheOldFile()
    {
        QFETCH(QString, fileName);
        auto data = result(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                          "FROM n WHERE i < 2000) SELECT i FROM n"));
        const QString path = dir.filePath(fileName);
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old content");
        }
        // Cancelled part way: the rows stream, so the total is not known before the end.
        int calls = 0;
        // The callback lets the export go on only while done is 0. The run ends Cancelled, and
        // calls ≥ 2 shows it stopped at a later progress report, not before the first one.
        const ResultExport::Result cancelled =
            ResultExport::write(path, {"i"}, data.get(), {}, [&calls](int done, int) {
                ++calls;
                return done == 0;
            });
        QCOMPARE(cancelled.outcome, ResultExport::Outcome::Cancelled);
        QVERIFY(calls >= 2);
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        // The earlier file is untouched.
        QCOMPARE(old.readAll(), QByteArray("old content"));
        // Neither a hidden .xlsx work file nor a name with a tilde remains in the directory.
        QCOMPARE(QDir(dir.path())
                     .entryList({QStringLiteral(".*xlsx*"), QStringLiteral("*.*~*")},
                                QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void fileThatCannotBeCreated()
    {
        auto data = result(QStringLiteral("SELECT Obec FROM Calls"));
        // The subdirectory does not exist, so each of the three writers reports CannotCreate.
        for (const char* name : {"missing/a.xls", "missing/a.xlsx", "missing/a.csv"}) {
            const ResultExport::Result result =
                ResultExport::write(dir.filePath(QLatin1String(name)), {"Obec"}, data.get());
            QCOMPARE(result.outcome, ResultExport::Outcome::CannotCreate);
        }
    }

    void csvQuoting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("quoted");
        // A field is quoted only when it holds a comma, a quote or a line end. Inner quotes are
        // doubled, and an empty field stays empty rather than becoming two quotes.
        QTest::newRow("plain") << "abc"
                               << "abc";
        QTest::newRow("comma") << "a,b"
                               << "\"a,b\"";
        QTest::newRow("quote") << "a\"b"
                               << "\"a\"\"b\"";
        QTest::newRow("line end") << "a\nb"
                                  << "\"a\nb\"";
        QTest::newRow("empty") << ""
                               << "";
    }

    void csvQuoting()
    {
        QFETCH(QString, field);
        QFETCH(QString, quoted);
        QCOMPARE(CsvSheetWriter::quoted(field), quoted);
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
