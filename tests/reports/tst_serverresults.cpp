/*
 * Drives the reports viewer against a PostgreSQL server the test starts itself. A large result is
 * expected to be read through a server cursor a window at a time, to grow as the grid scrolls, and
 * to export whole to CSV, while an .xls export over the format's row limit is refused. The other
 * tests stop and restart the server between preparing a report and acting on it. After the restart
 * they expect one message, no half-done file or result, and success when the action is repeated.
 * The server member is initialised once in initTestCase and shared by every test, each of which
 * builds its own ReportsFixture on it.
 */
#include "fixture_reports.h"

#include "PostgresServer.h"

#include "SqlDataSet.h"
#include "TFrmReports.h"
#include "ui_TFrmReports.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QtTest>

// The viewer on a throwaway PostgreSQL server: a large result is read in windows the server
// keeps and is exported whole; after the server restarted, the action that meets the lost
// connection says so and changes nothing, and the same action then works.
class TestServerResults : public QObject
{
    Q_OBJECT

    const QString complete = QStringLiteral("Zkušební přehled výtahů");
    // Shared by all tests of the class: the restart tests stop and start it in place, so any test
    // that runs after them works on the restarted server.
    PostgresServer server;

    // Registers only the complete test plug-in and hands it the statement under the MXR_TEST_SQL
    // key before the window opens, then opens the parameter page so that BtnDoItClick can run at
    // once.
    std::unique_ptr<TFrmReports> preparedWindow(ReportsFixture& fixture, const QString& sql)
    {
        fixture.addPlugin(QStringLiteral("MXRTestComplete"));
        fixture.steer("MXR_TEST_SQL", sql);
        auto window = fixture.openWindow();
        OpenParameterPage(*window, complete);
        return window;
    }

    // Splits the whole file at '\n' and drops trailing blank entries, so a final line end is not
    // counted as a row: "a\nb\n" gives two lines, not three. Lines may still end in '\r', hence
    // the trimmed() comparisons. A file that cannot be opened yields an empty list, so the size
    // checks that follow fail.
    static QList<QByteArray> csvLines(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        return lines;
    }

private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase skips every test of the class, so a machine without the server
        // binaries reports skips rather than failures.
        if (PostgresServer::binaries().isEmpty())
            QSKIP("no PostgreSQL server binaries");
        QVERIFY2(server.init(), qPrintable(server.error()));
    }

    void largeResultIsReadInWindowsAndExportedWhole()
    {
        // Chosen above the .xls limit of 65535 rows, so that the same result serves both the whole
        // CSV export and the refused .xls export at the end.
        constexpr int total = 100000;
        ReportsFixture fixture(&server);
        auto window =
            preparedWindow(fixture, QStringLiteral("SELECT g AS Id, 'Obec ' || g AS Obec FROM "
                                                   "generate_series(1, %1) g ORDER BY g")
                                        .arg(total));
        window->BtnDoItClick();
        QVERIFY2(fixture.messages.isEmpty(), qPrintable(fixture.messages.join('\n')));
        SqlDataSet* result = window->AQbeResult();
        // The result reports the full count before its rows are fetched, which is what lets the
        // .xls refusal below be decided without reading everything.
        QVERIFY(result->readsServerCursor());
        QCOMPARE(result->knownRowCount(), total);

        // The first rows only, and more as the grid asks for them.
        const int first = result->rowCount();
        // Only the first window is fetched by the run: at least one row and no more than pageRows.
        QVERIFY2(first > 0 && first <= SqlDataSet::pageRows, qPrintable(QString::number(first)));
        QVERIFY(result->canFetchMore());
        QTableView* grid = window->ui()->DbGridResult;
        // Scrolling to the bottom makes the view ask the model for more rows. The fetch can arrive
        // through the event loop, hence the QTRY_ wait.
        grid->scrollToBottom();
        QTRY_VERIFY(result->rowCount() > first);
        // Row indexes start at 0 while generate_series starts at 1, so row `first` holds g = first
        // + 1. If the first window held 500 rows, row 500 would read "Obec 501".
        QCOMPARE(result->data(result->index(first, 1)).toString(),
                 QStringLiteral("Obec %1").arg(first + 1));
        // After fetchAll the model holds every row. The middle row, total / 2 = 50000, holds g =
        // 50001.
        result->fetchAll();
        QCOMPARE(result->rowCount(), total);
        QCOMPARE(result->data(result->index(total - 1, 0)).toInt(), total);
        QCOMPARE(result->data(result->index(total / 2, 1)).toString(),
                 QStringLiteral("Obec %1").arg(total / 2 + 1));

        // The result page on the last rows, for a look (MOVEXA_SCREENSHOTS names a folder).
        window->resize(722, 648);
        grid->scrollToBottom();
        QCoreApplication::processEvents();
        const QPixmap picture = window->grab();
        QVERIFY(!picture.isNull());
        if (const QString folder = qEnvironmentVariable("MOVEXA_SCREENSHOTS"); !folder.isEmpty())
            QVERIFY(
                picture.save(QDir(folder).filePath(QStringLiteral("reports-large-result.png"))));

        // The .csv extension selects the CSV writer. On success the only message is the one naming
        // the file.
        const QString path = fixture.filePath(QStringLiteral("big.csv"));
        window->ui()->CmBDstXls->setEditText(path);
        window->BtnSaveToXlsClick();
        QCOMPARE(fixture.messages, QStringList{QStringLiteral("Vytvořen soubor ") + path});
        const QList<QByteArray> lines = csvLines(path);
        // One header line plus one line per row: 100001 lines, with the first data row at index 1.
        QCOMPARE(lines.size(), total + 1);
        QCOMPARE(lines[1].trimmed(), QByteArray("1,Obec 1"));
        QCOMPARE(lines.last().trimmed(), QByteArray("100000,Obec 100000"));
        // An export leaves the grid's current row on the last row of the result.
        QCOMPARE(grid->currentIndex().row(), total - 1);

        // Too many rows for .xls: refused from the known size, nothing written.
        fixture.messages.clear();
        // The refusal rests on knownRowCount, 100000 > 65535. Its single message names the limit,
        // and no file may be left behind.
        const QString xls = fixture.filePath(QStringLiteral("big.xls"));
        window->ui()->CmBDstXls->setEditText(xls);
        window->BtnSaveToXlsClick();
        QCOMPARE(fixture.messages.size(), 1);
        QVERIFY2(fixture.messages.first().contains(QStringLiteral("65535")),
                 qPrintable(fixture.messages.first()));
        QVERIFY(!QFile::exists(xls));
    }

    void actionAfterARestart_data()
    {
        // In both rows a CSV export writes to the same path, but only the export case needs a
        // result open before the restart; the run case starts with none.
        QTest::addColumn<bool>("exporting");
        QTest::addColumn<bool>("resultBefore");
        QTest::newRow("running the report") << false << false;
        QTest::newRow("exporting the result") << true << true;
    }

    void actionAfterARestart()
    {
        QFETCH(bool, exporting);
        QFETCH(bool, resultBefore);
        ReportsFixture fixture(&server);
        fixture.addLift(QStringLiteral("Brno"), QStringLiteral("Lipová 12"), QStringLiteral("S1"));
        fixture.addLift(QStringLiteral("Aš"), QStringLiteral("Hlavní 1"), QStringLiteral("S2"));
        auto window = preparedWindow(
            fixture, QStringLiteral("SELECT IdMobil, Obec FROM Mobily ORDER BY IdMobil"));
        SqlDataSet* result = window->AQbeResult();
        if (resultBefore) {
            window->BtnDoItClick();
            QCOMPARE(result->rowCount(), 2);
        }
        const QString path = fixture.filePath(QStringLiteral("lifts.csv"));
        window->ui()->CmBDstXls->setEditText(path);
        // Captures by reference so the identical action can be repeated after the failed attempt.
        const auto act = [&] {
            if (exporting)
                window->BtnSaveToXlsClick();
            else
                window->BtnDoItClick();
        };

        // The restart drops every connection the window holds, so the next action is the first to
        // meet the broken link. Both calls must succeed for the test to mean anything.
        QVERIFY2(server.stop() && server.start(), qPrintable(server.error()));
        act();
        // A single message carries both sentences: that the action was not done, and that the
        // connection is back.
        QCOMPARE(fixture.messages.size(), 1);
        QVERIFY2(fixture.messages.first().contains(
                     QStringLiteral("Spojení s databází se přerušilo, akce nebyla provedena")) &&
                     fixture.messages.first().contains(
                         QStringLiteral("Spojení je opět navázáno, akci můžete zopakovat.")),
                 qPrintable(fixture.messages.first()));
        // Nothing half-done: no file, or no result.
        if (exporting)
            QVERIFY(!QFile::exists(path));
        else
            QVERIFY(!result->isOpen());

        fixture.messages.clear();
        act();
        if (exporting) {
            QCOMPARE(fixture.messages, QStringList{QStringLiteral("Vytvořen soubor ") + path});
            // The header line plus the two lifts.
            QCOMPARE(csvLines(path).size(), 3);
        } else {
            QVERIFY2(fixture.messages.isEmpty(), qPrintable(fixture.messages.join('\n')));
            QCOMPARE(result->rowCount(), 2);
            // ORDER BY IdMobil puts the second lift added at row 1.
            QCOMPARE(result->data(result->index(1, 1)).toString(), QStringLiteral("Aš"));
        }
    }

    // Running a report again closes the old result first, which shows the connection broken:
    // both connections are opened anew before the statement runs, and the run just works.
    void runningAgainAfterARestartNeedsNoRepeating()
    {
        ReportsFixture fixture(&server);
        fixture.addLift(QStringLiteral("Brno"), QStringLiteral("Lipová 12"), QStringLiteral("S1"));
        auto window = preparedWindow(fixture, QStringLiteral("SELECT IdMobil, Obec FROM Mobily"));
        window->BtnDoItClick();
        QCOMPARE(window->AQbeResult()->rowCount(), 1);
        QVERIFY2(server.stop() && server.start(), qPrintable(server.error()));
        fixture.messages.clear();
        window->BtnDoItClick();
        QVERIFY2(fixture.messages.isEmpty(), qPrintable(fixture.messages.join('\n')));
        // The fresh run again goes through a server cursor on the reopened connection.
        QVERIFY(window->AQbeResult()->readsServerCursor());
        QCOMPARE(window->AQbeResult()->rowCount(), 1);
    }
};

QTEST_MAIN(TestServerResults)
#include "tst_serverresults.moc"
