/*
 * Runs the report viewer under the Czech locale, whose decimal separator is a comma, and checks
 * that one small result comes through export, display and sorting unchanged. Before each test,
 * init builds a fresh fixture database with two calls, points the test plug-in at a fixed
 * statement over them, runs the report and requires two rows and no message. cleanup then drops
 * the window before the fixture. The tests write the result as .xlsx, .xls or CSV, or read it from
 * the grid, and every value, times of day included, must match what was stored.
 */
#include "fixture_reports.h"

#include "DayNumberDelegate.h"
#include "SortButtonHeader.h"
#include "SqlDataSet.h"
#include "TFrmReports.h"
#include "ui_TFrmReports.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include <clocale>

// The viewer as its users run it: under the Czech locale, whose decimal separator is a comma.
// What it writes for other programs is read back by readers the project did not write.
class TestCzechLocale : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReportsFixture> fixture;
    std::unique_ptr<TFrmReports> window;

    // Two calls: a time of day in the evening, a whole number above 65,535 and Czech text;
    // the later call has the earlier date text ("02.01…" sorts before "13.12…").
    const double first = 46369.9;                                        // 13.12.2026 21:36:00
    // 0.25 of a day is 6 hours, so this is 06:00 on the day after the first call.
    const double firstResolved = 46370.25;                               // 14.12.2026 06:00:00
    // 12:57:44 is 43,200 + 3,420 + 44 = 46,664 seconds, about 0.5401 of a day, added to day 46389.
    const double later = 46389.0 + (12 * 3600 + 57 * 60 + 44) / 86400.0; // 02.01.2027 12:57:44
    const QString text = QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy");

private slots:
    void initTestCase()
    {
        // The process really runs under the Czech locale (install-deps.sh generates it).
        QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
    }

    void init()
    {
        fixture = std::make_unique<ReportsFixture>();
        const int lift = fixture->addLift(QStringLiteral("Ústí nad Labem"),
                                          QStringLiteral("Žižkova 3"), QStringLiteral("S2"));
        // The first call carries the hard values: IdModem 70000 does not fit in 16 bits, the
        // received time has an evening time of day, and PrijatyKod is Czech text.
        fixture->exec(
            QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, CasPrijmu, CasVyrizeni, "
                           "PrijatyKod) VALUES (?, ?, ?, ?, ?)"),
            {70000, lift, first, firstResolved, text});
        // CasVyrizeni is left out for the later call, so that cell is null and must stay empty in
        // every export.
        fixture->exec(QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, CasPrijmu, "
                                     "PrijatyKod) VALUES (?, ?, ?, ?)"),
                      {2, lift, later, QStringLiteral("CLIP: 420601234567")});
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        // ORDER BY CasPrijmu puts the 13.12.2026 call in row 0, and every test below indexes by
        // that.
        fixture->steer(
            "MXR_TEST_SQL",
            QStringLiteral("SELECT Volani.CasPrijmu, Volani.CasVyrizeni, Volani.IdModem, "
                           "Volani.PrijatyKod FROM Volani ORDER BY Volani.CasPrijmu"));
        window = fixture->openWindow();
        OpenParameterPage(*window, QStringLiteral("Zkušební přehled výtahů"));
        window->BtnDoItClick();
        QVERIFY(fixture->messages.isEmpty());
        QCOMPARE(window->AQbeResult()->rowCount(), 2);
    }

    void cleanup()
    {
        window.reset();
        fixture.reset();
    }

    void exportsReadBackEqual_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("viaLibreOffice");
        // Each format is read once by the default reader and once by the second reader the flag
        // selects, which ReadSheet takes as its second argument.
        QTest::newRow("xlsx") << "vysledek.xlsx" << false;
        QTest::newRow("xls") << "vysledek.xls" << false;
        // LibreOffice under the same Czech locale: it read every time as midnight before.
        QTest::newRow("xlsx, LibreOffice") << "vysledek.xlsx" << true;
        QTest::newRow("xls, LibreOffice") << "vysledek.xls" << true;
    }

    void exportsReadBackEqual()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, viaLibreOffice);
        const QString path = fixture->filePath(fileName);
        window->ui()->CmBDstXls->setEditText(path);
        window->BtnSaveToXlsClick();
        QCOMPARE(fixture->messages, QStringList{QStringLiteral("Vytvořen soubor ") + path});

        const QJsonArray rows = ReadSheet(path, viaLibreOffice);
        // A header row and the two calls. Each cell reads back as a pair of kind and value, and a
        // missing cell reads back as null.
        QCOMPARE(rows.size(), 3);
        const QJsonArray call = rows[1].toArray();
        // Every value, the time of day included (to the second).
        QVERIFY2(std::abs(call[0].toArray()[1].toDouble() - first) * 86400.0 < 0.5,
                 qPrintable(QJsonDocument(call).toJson()));
        // The tolerance is half a second: the difference in days times 86,400 must stay under 0.5.
        // A time kept to the second passes, while one read as midnight misses by hours.
        QVERIFY(std::abs(call[1].toArray()[1].toDouble() - firstResolved) * 86400.0 < 0.5);
        QCOMPARE(call[2].toArray()[1].toDouble(), 70000.0);
        QCOMPARE(call[3].toArray()[1].toString(), text);
        const QJsonArray next = rows[2].toArray();
        QVERIFY(std::abs(next[0].toArray()[1].toDouble() - later) * 86400.0 < 0.5);
        // The null resolved time of the later call leaves no cell.
        QVERIFY(next[1].isNull());
        QCOMPARE(next[2].toArray()[1].toDouble(), 2.0);
        // Date cells, not bare numbers.
        QCOMPARE(call[0].toArray()[0].toString(), QStringLiteral("d"));
        QCOMPARE(call[2].toArray()[0].toString(), QStringLiteral("n"));
    }

    void csvWritesDatesAndPointFreeNumbers()
    {
        const QString path = fixture->filePath(QStringLiteral("vysledek.csv"));
        window->ui()->CmBDstXls->setEditText(path);
        window->BtnSaveToXlsClick();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Dates are written as day.month.year text and numbers carry no separator, so the locale's
        // decimal comma never meets the CSV separator. The later call's null time is the empty
        // field between two commas.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("CasPrijmu,CasVyrizeni,IdModem,PrijatyKod\r\n"
                                "13.12.2026 21:36:00,14.12.2026 06:00:00,70000,") +
                     text + QStringLiteral("\r\n02.01.2027 12:57:44,,2,CLIP: 420601234567\r\n"));
    }

    void gridShowsDateTimesAndSortsThemAsDates()
    {
        QTableView* grid = window->ui()->DbGridResult;
        auto* delegate = qobject_cast<DayNumberDelegate*>(grid->itemDelegate());
        QVERIFY(delegate);
        const auto shown = [&](int row, int column) {
            return delegate->shownText(window->AQbeResult()->index(row, column));
        };
        QCOMPARE(shown(0, 0), QStringLiteral("13.12.2026 21:36:00"));
        QCOMPARE(shown(0, 1), QStringLiteral("14.12.2026 06:00:00"));
        QCOMPARE(shown(0, 2), QStringLiteral("70000"));
        QCOMPARE(shown(1, 0), QStringLiteral("02.01.2027 12:57:44"));

        auto* header = static_cast<SortButtonHeader*>(grid->horizontalHeader());
        // The state is column × 2 + direction, so 0 × 2 + 1 = 1 is column 0, descending.
        header->setSortState(0 * 2 + 1); // CasPrijmu, descending: the later call first
        // The window's sort handler is called with that state, as a header click would call it. It
        // must order by day number, 46389.54 before 46369.9, although as text "02.01…" sorts first
        // the other way.
        window->DbGridResultSortCol(grid, header->SortState());
        QCOMPARE(shown(0, 0), QStringLiteral("02.01.2027 12:57:44"));
        QCOMPARE(shown(1, 0), QStringLiteral("13.12.2026 21:36:00"));
        if (const QString folder = qEnvironmentVariable("MOVEXA_SCREENSHOTS"); !folder.isEmpty())
            window->grab().save(QDir(folder).filePath(QStringLiteral("reports-czech-result.png")));
    }
};

int main(int argc, char* argv[])
{
    // Before the application object, which takes the process locale from the environment.
    qputenv("LC_ALL", "cs_CZ.UTF-8");
    qputenv("LANG", "cs_CZ.UTF-8");
    QApplication app(argc, argv);
    TestCzechLocale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_czechlocale.moc"
