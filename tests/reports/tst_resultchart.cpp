// A result whose first column names its rows and whose other columns are numbers is shown as a
// bar or line chart and written as a PNG file beside the spreadsheet export; any other result
// is refused with a box. The real window offscreen on a database made by the dispatcher's code.

#include "fixture_reports.h"

#include "DayNumber.h"
#include "ResultChart.h"
#include "ResultChartView.h"
#include "SqlDataSet.h"
#include "TFrmReports.h"
#include "TFrmResultChart.h"
#include "ui_TFrmReports.h"
#include "ui_TFrmResultChart.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFileDialog>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
// The report name of the test plug-in. It selects the parameter page and must come back as the
// chart title.
const QString complete = QStringLiteral("Zkušební přehled výtahů");
// Twelve rows. substr keeps the last two characters of '0' || N, so N = 3 gives 2026-03 and N = 12
// gives 2026-12. Volání is N × 2 and Medián is N × 1.5, giving two numeric columns.
const QString twelveMonths = QStringLiteral(
    "WITH RECURSIVE M (N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM M WHERE N < 12) SELECT "
    "'2026-' || substr('0' || N, -2) AS \"Měsíc\", N * 2 AS \"Volání\", N * 1.5 AS \"Medián\" "
    "FROM M ORDER BY N");

// Twelve months of the nine times of "Doby zásahu" and their titles, units included.
QStringList nineTimes()
{
    QStringList titles;
    for (const char* step : {"Převzetí", "Vyslání", "Vyproštění"}) {
        // titles.size() is read before each title is added, so the three measures of Převzetí get
        // (s) and the six others get (min).
        for (const char* measure : {"medián", "90 %", "max"})
            titles << QStringLiteral("%1 %2 (%3)")
                          .arg(QString::fromUtf8(step), QString::fromUtf8(measure),
                               titles.size() < 3 ? QStringLiteral("s") : QStringLiteral("min"));
    }
    return titles;
}
QString nineTimesStatement()
{
    QString columns;
    int factor = 0;
    for (const QString& title : nineTimes())
        columns += QStringLiteral(", N * %1.5 AS \"%2\"").arg(++factor).arg(title);
    return QStringLiteral("WITH RECURSIVE M (N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM M WHERE "
                          "N < 12) SELECT '2026-' || substr('0' || N, -2) AS \"Měsíc\"%1 FROM M")
        .arg(columns);
}

// The texts the legend of a chart shows, in order.
QStringList legendTexts(QChart* chart)
{
    QStringList texts;
    // Visits the legend's items depth first and keeps only visible text items, so a label the
    // legend hides is missing from the list.
    const std::function<void(QGraphicsItem*)> walk = [&](QGraphicsItem* item) {
        if (const auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            texts << text->toPlainText();
        for (QGraphicsItem* child : item->childItems())
            walk(child);
    };
    walk(chart->legend());
    return texts;
}
} // namespace

class TestResultChart : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReportsFixture> fixture;

    // Adds the test plug-in, points it at sql, opens the window, selects the report page and runs
    // it. The window comes back with the result loaded, and the caller checks fixture->messages
    // for errors.
    std::unique_ptr<TFrmReports> runWith(const QString& sql)
    {
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        fixture->steer("MXR_TEST_SQL", sql);
        auto window = fixture->openWindow();
        OpenParameterPage(*window, complete);
        window->BtnDoItClick();
        return window;
    }

private slots:
    void init() { fixture = std::make_unique<ReportsFixture>(); }
    void cleanup() { fixture.reset(); }

    void whatCanBeAChart_data()
    {
        QTest::addColumn<QVariantList>("first");
        QTest::addColumn<QVariantList>("second");
        QTest::addColumn<bool>("chart");
        QTest::addColumn<QVariant>("dates"); // the date columns a plug-in names; none: older
        QTest::newRow("periods and numbers")
            << QVariantList{"2026-01", "2026-02"} << QVariantList{3, 4.5} << true << QVariant();
        QTest::newRow("an empty cell counts as 0")
            << QVariantList{"Brno", "Praha"} << QVariantList{QVariant(), 2} << true << QVariant();
        QTest::newRow("numbers as text from the engine")
            << QVariantList{"Brno", "Praha"} << QVariantList{"12.5", "3"} << true << QVariant();
        QTest::newRow("a text among the numbers")
            << QVariantList{"Brno", "Praha"} << QVariantList{1, "dva"} << false << QVariant();
        QTest::newRow("numbers in the first column")
            << QVariantList{1, 2} << QVariantList{1, 2} << false << QVariant();
        // Doubles in the first column name rows only when the plug-in declares that column a date.
        // Otherwise they count as numbers and the result is refused.
        QTest::newRow("an older plug-in's day numbers are no names")
            << QVariantList{46000.5, 46001.0} << QVariantList{3, 4} << false << QVariant();
        QTest::newRow("a date a plug-in names names the row")
            << QVariantList{46000.5, 46001.0} << QVariantList{3, 4} << true
            << QVariant(QStringList{QStringLiteral("název")});
        // A column declared as a date is never drawn as a quantity, even though its values are
        // numbers.
        QTest::newRow("a date is no quantity to draw")
            << QVariantList{"Brno", "Praha"} << QVariantList{46000.5, 46001.0} << false
            << QVariant(QStringList{QStringLiteral("Počet")});
        // With an empty date list declared, doubles in the value column are drawn.
        QTest::newRow("durations of a plug-in that names no dates")
            << QVariantList{"Brno", "Praha"} << QVariantList{20.0, 45.5} << true
            << QVariant(QStringList());
    }
    void whatCanBeAChart()
    {
        QFETCH(QVariantList, first);
        QFETCH(QVariantList, second);
        QFETCH(bool, chart);
        QFETCH(QVariant, dates);
        QStandardItemModel model(int(first.size()), 2);
        model.setHorizontalHeaderLabels({"Název", "Počet"});
        for (int row = 0; row < first.size(); ++row) {
            model.setData(model.index(row, 0), first.at(row));
            model.setData(model.index(row, 1), second.at(row));
        }
        // An invalid dates value builds DateColumns() with no argument. Any list, even an empty
        // one, is passed on as declared.
        const std::optional<ResultChart> result = ResultChart::FromModel(
            model, dates.isValid() ? DateColumns(dates.toStringList()) : DateColumns());
        QCOMPARE(result.has_value(), chart);
        if (!chart)
            return;
        QCOMPARE(result->categories.size(), first.size());
        for (int row = 0; row < first.size(); ++row) {
            const QVariant name = first.at(row);
            // A double name must come back as the formatted date and time of its day number, and
            // any other value as its text.
            QCOMPARE(result->categories.at(row), name.typeId() == QMetaType::Double
                                                     ? DayNumber::formatDateTime(name.toDouble())
                                                     : name.toString());
        }
        // Only the second column is a series, named after its header title.
        QCOMPARE(result->series.size(), 1);
        QCOMPARE(result->series.first().name, QStringLiteral("Počet"));
        for (int row = 0; row < second.size(); ++row)
            QCOMPARE(result->series.first().values.at(row), second.at(row).toDouble());
    }

    // Twelve months as bars, then as lines, in the window's chart dialog.
    void chartOfAResult()
    {
        auto window = runWith(twelveMonths);
        QCOMPARE(window->AQbeResult()->rowCount(), 12);
        // The timer is queued before the click, so it runs once the click has opened the chart
        // dialog and events are processed. accept closes the dialog again and lets the click
        // return.
        QTimer::singleShot(0, window.get(), [&] {
            TFrmResultChart& dialog = window->FrmResultChart();
            QChart* chart = dialog.view().chart();
            const auto bars = chart->series();
            QCOMPARE(bars.size(), 1);
            const auto* series = qobject_cast<QBarSeries*>(bars.first());
            QVERIFY(series);
            // Two numeric columns make two bar sets. The Medián set's last bar is 12 × 1.5 = 18.
            QCOMPARE(series->count(), 2);
            QCOMPARE(series->barSets().at(0)->label(), QStringLiteral("Volání"));
            QCOMPARE(series->barSets().at(1)->at(11), 18.0);
            QCOMPARE(chart->title(), complete);
            // Index 1 switches to lines: one line series per numeric column, 12 points each.
            dialog.ui()->CmBChartKind->setCurrentIndex(1);
            QCOMPARE(chart->series().size(), 2);
            QVERIFY(qobject_cast<QLineSeries*>(chart->series().at(0)));
            QCOMPARE(qobject_cast<QLineSeries*>(chart->series().at(0))->count(), 12);
            const QString shots = qEnvironmentVariable("MOVEXA_SCREENSHOTS");
            if (!shots.isEmpty())
                dialog.grab().save(shots + QStringLiteral("/result-chart.png"));
            dialog.accept();
        });
        window->ui()->BtnShowChart->click();
        QVERIFY(fixture->messages.isEmpty());
    }

    // A file name ending in .png beside the spreadsheet names writes the chart.
    void pngBesideTheSpreadsheet()
    {
        auto window = runWith(twelveMonths);
        const QString path = fixture->filePath(QStringLiteral("mesice.png"));
        window->ui()->CmBDstXls->setEditText(path);
        window->BtnSaveToXlsClick();
        QCOMPARE(fixture->messages, QStringList{QStringLiteral("Vytvořen soubor ") + path});
        QImage image(path);
        // The written picture has a fixed size, whatever size the window has.
        QCOMPARE(image.size(), QSize(1200, 700));
        const QString shots = qEnvironmentVariable("MOVEXA_SCREENSHOTS");
        if (!shots.isEmpty())
            image.save(shots + QStringLiteral("/result-chart-file.png"));
        // Not a blank page: the bars are drawn in colour.
        int coloured = 0;
        // Every seventh pixel is sampled: 172 columns by 100 rows, 17,200 samples in all. More
        // than 500 of them must be strongly saturated, and white, black and grey have saturation
        // 0.
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7) {
                const QColor c = image.pixelColor(x, y);
                coloured += c.saturation() > 80 ? 1 : 0;
            }
        }
        QVERIFY2(coloured > 500, qPrintable(QString::number(coloured)));
    }

    // With many series each is named whole in the legend, as bars and as lines.
    void legendNamesEverySeries()
    {
        auto window = runWith(nineTimesStatement());
        QList<QStringList> shown; // compared once the dialog is closed
        // A failing QCOMPARE inside the lambda would only leave the lambda. The texts are
        // therefore collected here and compared after the click returns.
        QTimer::singleShot(0, window.get(), [&] {
            TFrmResultChart& dialog = window->FrmResultChart();
            QChart* chart = dialog.view().chart();
            // 0 is bars and 1 is lines. processEvents lets the legend lay itself out after the
            // switch, before its texts are read.
            for (int kind : {0, 1}) {
                dialog.ui()->CmBChartKind->setCurrentIndex(kind);
                QCoreApplication::processEvents();
                shown << (chart->legend()->isVisible() ? legendTexts(chart) : QStringList());
            }
            dialog.accept();
        });
        window->ui()->BtnShowChart->click();
        // Both kinds must list all nine titles in column order, units included.
        QCOMPARE(shown, (QList<QStringList>{nineTimes(), nineTimes()}));
    }

    // The chart's own save dialog offers PNG files: "graf" is written as "graf.png". The picture
    // written does not depend on the size the dialog showed the chart at, also when written
    // beside the spreadsheet after the dialog was shown.
    void chartSavedUnderTheNameTyped()
    {
        auto window = runWith(nineTimesStatement());
        QStringList filters;
        QTimer::singleShot(0, window.get(), [&] {
            TFrmResultChart& dialog = window->FrmResultChart();
            QCoreApplication::processEvents();
            // Queued on the chart dialog before the save button is clicked, this timer runs while
            // the file dialog is open. It types "graf" into the widget dialog's name field and
            // accepts the dialog.
            QTimer::singleShot(0, &dialog, [&filters] {
                QWidget* modal = QApplication::activeModalWidget();
                auto* files = qobject_cast<QFileDialog*>(modal);
                auto* name =
                    files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
                // When the active modal is not a widget file dialog, it is closed so the click
                // returns, and the checks below then fail.
                if (!name) {
                    modal->close();
                    return;
                }
                filters = files->nameFilters();
                name->setText(QStringLiteral("graf"));
                QMetaObject::invokeMethod(files, "accept");
            });
            dialog.ui()->BtnSaveChartPng->click();
            dialog.accept();
        });
        window->ui()->BtnShowChart->click();
        // The typed name is saved with the .png suffix, and PNG is the only filter offered.
        const QString path = fixture->filePath(QStringLiteral("graf.png"));
        QCOMPARE(fixture->messages, QStringList{QStringLiteral("Vytvořen soubor ") + path});
        QCOMPARE(filters, QStringList{QStringLiteral("PNG (*.png)")});
        QImage saved(path);
        QCOMPARE(saved.size(), QSize(1200, 700));
        // Writing beside the spreadsheet after the dialog was shown must give the same picture.
        const QString beside = fixture->filePath(QStringLiteral("vedle.png"));
        window->ui()->CmBDstXls->setEditText(beside);
        window->BtnSaveToXlsClick();
        // The same chart never shown, written at the same size.
        ResultChartView hidden;
        // The chart is drawn from the window's result, with its current report name as title, in a
        // view that is never shown. This gives a reference picture independent of any size on
        // screen.
        hidden.draw(*ResultChart::FromModel(*window->AQbeResult()), ResultChartView::Kind::Bars,
                    window->ui()->LiBReportNames->currentItem()->text());
        const QString fresh = fixture->filePath(QStringLiteral("fresh.png"));
        QVERIFY(hidden.savePng(fresh, QSize(1200, 700)));
        // Both images are converted to the saved file's format, so pixels are compared rather than
        // formats.
        const QImage expected = QImage(fresh).convertToFormat(saved.format());
        QVERIFY(saved == expected);
        QVERIFY(QImage(beside).convertToFormat(saved.format()) == expected);
    }

    void otherResultsAreNoChart()
    {
        // IdMobil puts numbers in the first column, so the result cannot name its rows.
        auto window = runWith(QStringLiteral("SELECT IdMobil, Obec, Ulice FROM Mobily"));
        window->ui()->BtnShowChart->click();
        QCOMPARE(fixture->messages.size(), 1);
        QVERIFY2(fixture->messages.first().startsWith(QStringLiteral("Výsledek nelze zobrazit")),
                 qPrintable(fixture->messages.first()));
        const QString path = fixture->filePath(QStringLiteral("nic.png"));
        window->ui()->CmBDstXls->setEditText(path);
        window->BtnSaveToXlsClick();
        // No PNG is written for a result that cannot be a chart.
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestResultChart)
#include "tst_resultchart.moc"
