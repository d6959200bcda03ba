/*
 * Drives the report viewer end to end on a database file provided by ReportsFixture, with the
 * built plug-ins copied into the fixture's plug-in folder. init builds a fresh fixture for each
 * test with five lifts, calls around day 39000 and recent service calls, and opens a second SQLite
 * connection named e2e-check on the same file. Each test opens the parameter page, sets controls
 * and runs the report. It then compares the result with a statement run on that second connection,
 * with the texts the grid delegate shows, or with an exported file read back as typed cells.
 * Message boxes land in fixture->messages, which must stay empty after a report runs.
 */
#include "fixture_reports.h"

#include "DayNumber.h"
#include "DayNumberDelegate.h"
#include "NameValueList.h"
#include "SqlDataSet.h"
#include "TFrmReports.h"
#include "TFrmResultChart.h"
#include "ui_TFrmReports.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDir>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>

#include <cmath>

// The reports run through the viewer on a real database file, each result compared with a
// query written here.
class TestReportsEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReportsFixture> fixture;
    // Lift ids set in init: ended gets an end date 10 days back, endsLater one 30 days ahead, and
    // silent gets no calls at all.
    int brno = 0, as = 0, ended = 0, silent = 0, endsLater = 0;
    double now = 0;

    // Copies only the files matching MXR*.so into the fixture's plug-in folder.
    void copyRealPlugins()
    {
        const QDir folder(QStringLiteral(MOVEXA_PLUGIN_FOLDER));
        for (const QString& name : folder.entryList({QStringLiteral("MXR*.so")}, QDir::Files))
            QVERIFY(
                QFile::copy(folder.filePath(name), QDir(fixture->pluginFolder()).filePath(name)));
    }

    void addCall(const QString& table, int lift, double time)
    {
        fixture->exec(
            QStringLiteral("INSERT INTO %1 (IdMobil, CasPrijmu) VALUES (?, ?)").arg(table),
            {lift, time});
    }

    // Fetches every remaining row first, because rowCount only counts what the model has loaded so
    // far.
    QVariantList firstColumn(SqlDataSet* result)
    {
        while (result->canFetchMore())
            result->fetchMore();
        QVariantList values;
        for (int row = 0; row < result->rowCount(); ++row)
            values << result->record(row).value(0);
        return values;
    }

    // Runs the statement on the e2e-check connection with values bound in order; a failing
    // statement logs a warning and gives an empty list, which then fails the size comparison.
    QVariantList expected(const QString& statement, const QVariantList& values = {})
    {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("e2e-check")));
        query.prepare(statement);
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            qWarning() << query.lastError().text();
        QVariantList found;
        while (query.next())
            found << query.value(0);
        return found;
    }

    // The text a cell of the result grid shows.
    static QString shown(TFrmReports& window, int row, int column)
    {
        auto* delegate =
            qobject_cast<DayNumberDelegate*>(window.ui()->DbGridResult->itemDelegate());
        // Empty when the grid's delegate is not a DayNumberDelegate.
        return delegate ? delegate->shownText(window.AQbeResult()->index(row, column)) : QString();
    }

    // Writes the result through the window's export and reads it back: a reader the project did
    // not write for .xls and .xlsx (through LibreOffice Calc when asked), the lines for .csv.
    QJsonArray exported(TFrmReports& window, const QString& fileName, bool viaLibreOffice)
    {
        const QString path = fixture->filePath(fileName);
        window.ui()->CmBDstXls->setEditText(path);
        window.BtnSaveToXlsClick();
        // The last message must announce the written file; value() gives an empty string when
        // there are no messages, so a save that says nothing also returns no rows.
        if (fixture->messages.value(fixture->messages.size() - 1) !=
            QStringLiteral("Vytvořen soubor ") + path)
            return {};
        if (!fileName.endsWith(QLatin1String(".csv")))
            return ReadSheet(path, viaLibreOffice);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QJsonArray rows;
        // Each CR LF line becomes a row and each comma-separated field a text cell.
        for (const QString& line :
             QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))) {
            QJsonArray cells;
            for (const QString& field : line.split(QLatin1Char(',')))
                cells.append(field);
            rows.append(cells);
        }
        return rows;
    }

    // A cell read back: a number, a date (a date cell, or in .csv the date's text), a text.
    static QString kindOf(const QJsonValue& cell, const QString& fileName)
    {
        if (fileName.endsWith(QLatin1String(".csv"))) {
            const QString text = cell.toString();
            bool number = false;
            text.toDouble(&number);
            return number ? QStringLiteral("n:") + text : QStringLiteral("s:") + text;
        }
        const QJsonArray pair = cell.toArray();
        const QString kind = pair.at(0).toString();
        if (kind == QLatin1String("s"))
            return QStringLiteral("s:") + pair.at(1).toString();
        // Other kinds keep their letter, d for a date cell or n for a number, so a number cell
        // holding 20.0 gives n:20.
        return kind + QLatin1Char(':') + number(pair.at(1).toDouble(), kind);
    }

    // A date cell's day number to the second, any other number as written.
    static QString number(double value, const QString& kind)
    {
        // Rounding to 1/86400 of a day removes sub-second float noise from a date before five
        // decimals are written, so half a day gives 0.50000; other numbers use up to 12
        // significant digits, so 20.0 gives 20.
        return kind == QLatin1String("d")
                   ? QString::number(std::round(value * 86400) / 86400, 'f', 5)
                   : QString::number(value, 'g', 12);
    }

    static void compareTimes(const QVariantList& actual, const QVariantList& wanted)
    {
        QCOMPARE(actual.size(), wanted.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            // Nulls must agree row by row, as for a lift without calls, and only non-null values
            // are compared as doubles.
            QCOMPARE(actual[i].isNull(), wanted[i].isNull());
            if (!wanted[i].isNull())
                QCOMPARE(actual[i].toDouble(), wanted[i].toDouble());
        }
    }

private slots:
    void init()
    {
        // A fresh fixture for each test keeps rows inserted by one test out of the next.
        fixture = std::make_unique<ReportsFixture>();
        copyRealPlugins();
        brno = fixture->addLift(QStringLiteral("Brno"), QStringLiteral("Lipová 12"), "A1");
        as = fixture->addLift(QStringLiteral("Aš"), QStringLiteral("Hlavní 1"), "A2");
        ended = fixture->addLift(QStringLiteral("Opava"), QStringLiteral("Konečná 9"), "A3");
        silent = fixture->addLift(QStringLiteral("Zlín"), QStringLiteral("Tichá 4"), "A4");
        endsLater = fixture->addLift(QStringLiteral("Zlín"), QStringLiteral("Tichá 4"), "A5");
        now = DayNumber::now();
        // ended's end lies 10 days back and endsLater's 30 days ahead, so only ended counts as
        // gone now.
        fixture->exec(QStringLiteral("UPDATE Mobily SET Ukonceno = ? WHERE IdMobil = ?"),
                      {now - 10, ended});
        fixture->exec(QStringLiteral("UPDATE Mobily SET Ukonceno = ? WHERE IdMobil = ?"),
                      {now + 30, endsLater});
        // Calls at the boundaries of day 39000.
        for (const QString table : {"Errors", "Services", "Volani"}) {
            // For brno, 38999.99999 and 39001.0 fall outside day 39000, while as gets one call
            // inside it.
            for (double time : {38999.99999, 39000.0, 39000.5, 39000.99999, 39001.0})
                addCall(table, brno, time);
            addCall(table, as, 39000.25);
        }
        // Latest service calls for the silent-lifts report.
        addCall(QStringLiteral("Services"), brno, now - 2.0 / 24);
        addCall(QStringLiteral("Services"), as, now - 10.0 / 24);
        addCall(QStringLiteral("Services"), endsLater, now - 100.0 / 24);
        // A separate connection on the same file reads the data apart from the viewer's own.
        QSqlDatabase check =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e-check"));
        check.setDatabaseName(fixture->databasePath());
        QVERIFY(check.open());
    }

    void cleanup()
    {
        // The check connection is closed and removed before the fixture and its file go away.
        QSqlDatabase::database(QStringLiteral("e2e-check")).close();
        QSqlDatabase::removeDatabase(QStringLiteral("e2e-check"));
        fixture.reset();
    }

    void periodReports_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("liftFilter");
        const std::pair<const char*, const char*> reports[] = {
            {"Přehled chybových hlášení za zvolené období", "Errors"},
            {"Přehled servisních volání za zvolené období", "Services"},
            {"Přehled nouzových volání za zvolené období", "Volani"}};
        for (const auto& [name, table] : reports) {
            // Two rows per table: the whole day for every lift, and the same day for one lift.
            QTest::addRow("%s, day 39000 only", table) << name << table << false;
            QTest::addRow("%s, one lift", table) << name << table << true;
        }
    }

    void periodReports()
    {
        QFETCH(QString, report);
        QFETCH(QString, table);
        QFETCH(bool, liftFilter);
        auto window = fixture->openWindow();
        auto* ui = window->ui();
        OpenParameterPage(*window, report);
        QVERIFY(ui->ChBQuery01->isVisible());
        QCOMPARE(ui->ChBQuery01->text(), QStringLiteral("Vybraný výtah"));
        QCOMPARE(ui->DateTime02->date(), QDate::currentDate());
        const QDate day = QDate(1899, 12, 30).addDays(39000);
        ui->DateTime01->setDate(day);
        ui->DateTime02->setDate(day);
        if (liftFilter) {
            ui->ChBQuery01->click();
            // The lift list is ordered by Obec: Aš first.
            ui->DbGridQuery01->setCurrentIndex(window->AdoQbeQuery01()->index(0, 1));
        }
        window->BtnDoItClick();
        QVERIFY2(fixture->messages.isEmpty(), qPrintable(fixture->messages.join('\n')));
        QCOMPARE(ui->PgCtrlReports->currentWidget(), ui->TaShtResult);
        // The lift filter adds one bound id to the check query.
        const QString lift = liftFilter ? QStringLiteral(" AND IdMobil = ?") : QString();
        const QVariantList wanted = expected(
            QStringLiteral("SELECT CasPrijmu FROM %1 WHERE CasPrijmu >= 39000 AND CasPrijmu < "
                           "39001%2 ORDER BY CasPrijmu")
                .arg(table, lift),
            liftFilter ? QVariantList{as} : QVariantList{});
        // Unfiltered, the day holds brno's three in-day calls plus as's call; filtered on as, it
        // holds that one call.
        QCOMPARE(wanted.size(), liftFilter ? 1 : 4);
        compareTimes(firstColumn(window->AQbeResult()), wanted);
        // The columns are translated: the titles were added to the texts of language 0.
        QCOMPARE(fixture
                     ->scalar(QStringLiteral("SELECT count(*) FROM InterTexts WHERE "
                                             "ControlName = 'Obec'"))
                     .toInt(),
                 1);
    }

    // "Doby zásahu" as a user meets it: its page with the two limits and the choice of output,
    // the months of the last year with the call taken a minute after it came, the call over
    // the limit, and the summary as a chart.
    void responseTimes()
    {
        // The call came an hour ago and was taken 60 s later.
        const double arrived = now - 1.0 / 24;
        fixture->exec(QStringLiteral("INSERT INTO Volani (IdMobil, CasPrijmu, CasPrevzeti) VALUES "
                                     "(?, ?, ?)"),
                      {brno, arrived, arrived + 60.0 / 86400});
        auto window = fixture->openWindow();
        auto* ui = window->ui();
        OpenParameterPage(*window, QStringLiteral("Doby zásahu"));
        QVERIFY(ui->PnlTakeLimit->isVisible() && ui->PnlFreeLimit->isVisible());
        QCOMPARE(ui->LblTakeLimit->text(), QStringLiteral("Limit převzetí (s):"));
        // The default limits are 45 s to take a call and 30 for freeing.
        QCOMPARE(ui->CmBTakeLimit->currentText(), QStringLiteral("45"));
        QCOMPARE(ui->CmBFreeLimit->currentText(), QStringLiteral("30"));
        // The output is chosen in the second selection grid, the summary first.
        QVERIFY(ui->ChBQuery02->isChecked() && ui->DbGridQuery02->isVisible());
        QCOMPARE(ui->ChBQuery02->text(), QStringLiteral("Výstup"));
        QCOMPARE(window->AdoQbeQuery02()->rowCount(), 2);
        QCOMPARE(window->AdoQbeQuery02()->record(1).value(1).toString(),
                 QStringLiteral("Volání nad limity"));
        QCOMPARE(ui->ChBQuery01->text(), QStringLiteral("Vybraný klient"));
        // Setting MOVEXA_SCREENSHOTS saves an image of the page, which is not checked.
        const QString shots = qEnvironmentVariable("MOVEXA_SCREENSHOTS");
        if (!shots.isEmpty())
            window->grab().save(shots + QStringLiteral("/response-times-page.png"));
        window->BtnDoItClick();
        QVERIFY2(fixture->messages.isEmpty(), qPrintable(fixture->messages.join('\n')));
        SqlDataSet* result = window->AQbeResult();
        // One row per month of the last year, the current month last: its one call took 60 s to
        // take, over the 45 s limit, so the share in column 11 is 100.
        QCOMPARE(result->rowCount(), 12);
        QCOMPARE(result->columnCount(), 13);
        const QSqlRecord last = result->record(11);
        QCOMPARE(last.value(0).toString(),
                 QDate::currentDate().toString(QStringLiteral("yyyy-MM")));
        QCOMPARE(last.value(1).toInt(), 1);
        QCOMPARE(last.value(2).toDouble(), 60.0);
        QCOMPARE(last.value(11).toDouble(), 100.0);
        // The month before has no calls.
        QCOMPARE(result->record(10).value(1).toInt(), 0);

        TFrmResultChart& chart = window->FrmResultChart();
        // The chart dialog opens modally; the zero-time timer accepts it once the event loop runs,
        // so the click returns.
        QTimer::singleShot(0, &chart, &QDialog::accept);
        ui->BtnShowChart->click();
        QVERIFY2(fixture->messages.isEmpty(), qPrintable(fixture->messages.join('\n')));
        // One bar set for each of the twelve numeric columns.
        const auto bars = chart.view().chart()->series();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(qobject_cast<QBarSeries*>(bars.first())->count(), 12);

        ui->PgCtrlReports->setCurrentWidget(ui->TaShtSetParams);
        ui->DbGridQuery02->setCurrentIndex(window->AdoQbeQuery02()->index(1, 1));
        // On the over-limits list, a 90 s take limit leaves the 60 s call within it and gives no
        // rows, while at 59 s it is over and listed with 60 in column 4.
        ui->CmBTakeLimit->setEditText(QStringLiteral("90"));
        window->BtnDoItClick();
        QCOMPARE(window->AQbeResult()->rowCount(), 0);
        ui->PgCtrlReports->setCurrentWidget(ui->TaShtSetParams);
        ui->CmBTakeLimit->setEditText(QStringLiteral("59"));
        window->BtnDoItClick();
        QCOMPARE(window->AQbeResult()->rowCount(), 1);
        QCOMPARE(window->AQbeResult()->record(0).value(4).toDouble(), 60.0);
    }

    // "Doby zásahu" keeps its durations, counts and shares numbers in the grid, the chart and
    // every export; the arrival of a call over the limits is a date.
    void responseTimesNumbersStayNumbers_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("viaLibreOffice");
        QTest::addColumn<QString>("dateKind");
        QTest::newRow("xls") << "doby.xls" << false << "d";
        QTest::newRow("xls read by LibreOffice") << "doby.xls" << true << "d";
        QTest::newRow("xlsx") << "doby.xlsx" << false << "d";
        QTest::newRow("csv") << "doby.csv" << false << "s";
        QTest::newRow("xlsx read by LibreOffice") << "doby.xlsx" << true << "d";
    }
    void responseTimesNumbersStayNumbers()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, viaLibreOffice);
        QFETCH(QString, dateKind);
        // Today at 08:00, taken after 20 s; the passengers freed after 25 min.
        const double arrived = std::floor(now) + 8.0 / 24;
        fixture->exec(QStringLiteral("INSERT INTO Volani (IdMobil, CasPrijmu, CasPrevzeti) VALUES "
                                     "(?, ?, ?)"),
                      {brno, arrived, arrived + 20.0 / 86400});
        const qint64 call =
            fixture->scalar(QStringLiteral("SELECT max(IdVolani) FROM Volani")).toLongLong();
        // The passengers-freed action comes 1500 s after arrival, which is 25 minutes.
        fixture->exec(QStringLiteral("INSERT INTO CallActions (TableName, RecordKey, Action, "
                                     "ActionTime, StepTime) VALUES ('Volani', ?, 'passengers "
                                     "freed', ?, ?)"),
                      {call, arrived + 1500.0 / 86400, arrived + 1500.0 / 86400});
        auto window = fixture->openWindow();
        auto* ui = window->ui();
        OpenParameterPage(*window, QStringLiteral("Doby zásahu"));
        window->BtnDoItClick();
        QVERIFY2(fixture->messages.isEmpty(), qPrintable(fixture->messages.join('\n')));
        QCOMPARE(window->AQbeResult()->rowCount(), 12);
        // This month: one call, 20 s to take and 25 min to free, within both limits.
        const QString titles[] = {"Převzetí medián (s)", "Vyproštění max (min)",
                                  "Převzato později (%)"};
        // Columns 2, 10 and 11 of the current-month row (row 11) show a median take of 20 s, a
        // longest freeing of 25 min, and 0 % taken late, since 20 s is within 45 s.
        const int columns[] = {2, 10, 11};
        const char* values[] = {"20", "25", "0"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(window->AQbeResult()->headerData(columns[i], Qt::Horizontal).toString(),
                     titles[i]);
            QCOMPARE(shown(*window, 11, columns[i]), QString::fromLatin1(values[i]));
        }
        QCOMPARE(shown(*window, 11, 1), QStringLiteral("1"));
        // Row 0 of the export holds the titles, so the current month is row 12.
        QJsonArray rows = exported(*window, fileName, viaLibreOffice);
        QCOMPARE(rows.size() >= 13, true);
        const QJsonArray month = rows.at(12).toArray();
        // The month text stays text in every format, while the counts and durations stay numbers.
        QCOMPARE(kindOf(month.at(0), fileName),
                 QStringLiteral("s:") + QDate::currentDate().toString("yyyy-MM"));
        QCOMPARE(kindOf(month.at(1), fileName), QStringLiteral("n:1"));
        QCOMPARE(kindOf(month.at(2), fileName), QStringLiteral("n:20"));
        QCOMPARE(kindOf(month.at(10), fileName), QStringLiteral("n:25"));
        QCOMPARE(kindOf(month.at(11), fileName), QStringLiteral("n:0"));

        // The chart draws the numbers under their titles.
        TFrmResultChart& chart = window->FrmResultChart();
        QTimer::singleShot(0, &chart, &QDialog::accept);
        ui->BtnShowChart->click();
        const auto* bars = qobject_cast<QBarSeries*>(chart.view().chart()->series().value(0));
        QVERIFY(bars);
        // Bar set 1 is the median-take column, and index 11 is the current month.
        QCOMPARE(bars->barSets().at(1)->label(), titles[0]);
        QCOMPARE(bars->barSets().at(1)->at(11), 20.0);

        // The calls over the limits: a take limit of 10 s puts the call there.
        ui->PgCtrlReports->setCurrentWidget(ui->TaShtSetParams);
        // On the over-limits list with a 10 s take limit, the 20 s call now appears.
        ui->DbGridQuery02->setCurrentIndex(window->AdoQbeQuery02()->index(1, 1));
        ui->CmBTakeLimit->setEditText(QStringLiteral("10"));
        window->BtnDoItClick();
        QCOMPARE(window->AQbeResult()->rowCount(), 1);
        const QString arrival = DayNumber::formatDateTime(arrived);
        QCOMPARE(shown(*window, 0, 0), arrival);
        QCOMPARE(shown(*window, 0, 1), QStringLiteral("Brno"));
        QCOMPARE(shown(*window, 0, 4), QStringLiteral("20"));
        QCOMPARE(shown(*window, 0, 6), QStringLiteral("25"));
        rows = exported(*window, fileName, viaLibreOffice);
        QCOMPARE(rows.size() >= 2, true);
        const QJsonArray over = rows.at(1).toArray();
        // In .csv the arrival is the formatted text; in the sheets it is a date cell whose day
        // number is rounded to the second.
        const QString date = dateKind == QLatin1String("s")
                                 ? QStringLiteral("s:") + arrival
                                 : dateKind + QLatin1Char(':') + number(arrived, dateKind);
        QCOMPARE(kindOf(over.at(0), fileName), date);
        QCOMPARE(kindOf(over.at(4), fileName), QStringLiteral("n:20"));
        QCOMPARE(kindOf(over.at(6), fileName), QStringLiteral("n:25"));
    }

    // The four older reports keep their dates as dates in the grid and the exports.
    void olderReportsKeepTheirDates_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("row");
        QTest::newRow("errors") << "Přehled chybových hlášení za zvolené období" << 0;
        QTest::newRow("services") << "Přehled servisních volání za zvolené období" << 0;
        QTest::newRow("emergency") << "Přehled nouzových volání za zvolené období" << 0;
        // The lift that never called comes first, with no time.
        QTest::newRow("silent lifts") << "Přehled nehlásících se výtahů" << 1;
    }
    void olderReportsKeepTheirDates()
    {
        QFETCH(QString, report);
        QFETCH(int, row);
        auto window = fixture->openWindow();
        auto* ui = window->ui();
        OpenParameterPage(*window, report);
        // The date controls are set for every row, though the silent-lifts page keeps them hidden.
        const QDate day = QDate(1899, 12, 30).addDays(39000);
        ui->DateTime01->setDate(day);
        ui->DateTime02->setDate(day);
        window->BtnDoItClick();
        QVERIFY2(fixture->messages.isEmpty(), qPrintable(fixture->messages.join('\n')));
        // For silent lifts with the default 72 h, A4 with no call is row 0 and A5 at 100 h is row
        // 1.
        const double time = window->AQbeResult()->record(row).value(0).toDouble();
        QVERIFY(time > 0);
        QCOMPARE(shown(*window, row, 0), DayNumber::formatDateTime(time));
        for (const QString& fileName :
             {QStringLiteral("starsi.xlsx"), QStringLiteral("starsi.xls")}) {
            const QJsonArray sheet = exported(*window, fileName, false);
            // Sheet row row + 1, past the title row, must hold a date cell equal to the day number
            // to the second.
            QCOMPARE(kindOf(sheet.at(row + 1).toArray().at(0), fileName),
                     QStringLiteral("d:") + number(time, QStringLiteral("d")));
        }
        const QJsonArray csv = exported(*window, QStringLiteral("starsi.csv"), false);
        // The .csv holds the same text the grid shows.
        QCOMPARE(csv.at(row + 1).toArray().at(0).toString(), DayNumber::formatDateTime(time));
    }

    void liftFilterWithoutLiftsSaysSo()
    {
        // Errors are deleted first, then every lift, which leaves the lift list empty.
        fixture->exec(QStringLiteral("DELETE FROM Errors"));
        fixture->exec(QStringLiteral("DELETE FROM Mobily"));
        auto window = fixture->openWindow();
        OpenParameterPage(*window, QStringLiteral("Přehled chybových hlášení za zvolené období"));
        window->ui()->ChBQuery01->click();
        window->BtnDoItClick();
        // Exactly one message, and it contains the text žádný výtah.
        QCOMPARE(fixture->messages.size(), 1);
        QVERIFY(fixture->messages.constFirst().contains(QStringLiteral("žádný výtah")));
    }

    void silentLifts()
    {
        // Czech settings apply only while the report runs and are restored before any check can
        // leave early.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        auto window = fixture->openWindow();
        auto* ui = window->ui();
        OpenParameterPage(*window, QStringLiteral("Přehled nehlásících se výtahů"));
        QVERIFY(ui->PnlHours->isVisible());
        QVERIFY(!ui->PnlParentDateTime01->isVisible());
        QCOMPARE(ui->LblHours->text(), QStringLiteral("Počet hodin:"));
        QCOMPARE(ui->CmBHours->currentText(), QStringLiteral("72"));
        ui->CmBHours->setCurrentIndex(ui->CmBHours->findText(QStringLiteral("6")));
        window->BtnDoItClick();
        QLocale::setDefault(QLocale::c());
        QVERIFY2(fixture->messages.isEmpty(), qPrintable(fixture->messages.join('\n')));

        SqlDataSet* result = window->AQbeResult();
        QStringList serials;
        for (int row = 0; row < result->rowCount(); ++row)
            serials << result->record(row).value(QStringLiteral("VyrobniCislo")).toString();
        // The never-calling lift first, then the oldest; the ended lift never; two lifts with
        // the same address stay two rows.
        QCOMPARE(serials, QStringList({"A4", "A5", "A2"}));
        // The first row's latest time is null, because A4 never called.
        QVERIFY(result->record(0).isNull(0));
        // coalesce makes a lift without services count as older than the threshold now - 0.25,
        // which is six hours; ORDER BY Latest IS NOT NULL puts those nulls first, then the rest
        // oldest first.
        const QVariantList wanted = expected(
            QStringLiteral("SELECT (SELECT max(s.CasPrijmu) FROM Services s WHERE s.IdMobil = "
                           "m.IdMobil) AS Latest FROM Mobily m WHERE (m.Ukonceno IS NULL OR "
                           "m.Ukonceno > ?) AND coalesce((SELECT max(s.CasPrijmu) FROM Services s "
                           "WHERE s.IdMobil = m.IdMobil), 0) < ? ORDER BY Latest IS NOT NULL, "
                           "Latest"),
            {now, now - 0.25});
        compareTimes(firstColumn(result), wanted);
        // The trace lands in the fixture's own folder.
        QFile trace(QDir(fixture->filePath(QString())).filePath("MovexaReportDebug.txt"));
        QVERIFY(trace.open(QIODevice::ReadOnly));
        // The trace starts with the parameter line ended by CR LF, followed by the statement.
        QVERIFY(trace.readAll().startsWith("CmBHours=6\r\nWITH Lifts "));
    }
};

QTEST_MAIN(TestReportsEndToEnd)
#include "tst_reportse2e.moc"
