#include "fixture_intake.h"
#include "fixture_modal.h"

#include "DayNumber.h"
#include "GridFields.h"
#include "GridFinder.h"
#include "GridSearch.h"
#include "GridTools.h"
#include "LiftGlobal.h"
#include "MessageBoxes.h"
#include "TDmMain.h"
#include "TFrmFind.h"
#include "TFrmMain.h"
#include "ui_TFrmFind.h"
#include "ui_TFrmMain.h"

#include <QAction>
#include <QMenu>
#include <QStringListModel>
#include <QtTest>

namespace {
// The towns of the lifts, in the order the service calls list them (newest call first).
const QStringList Towns = {"Praha", "Brněnec", "Brno", "Ostrava", "BRNO"};
const QDateTime FirstCall(QDate(2026, 12, 12), QTime(8, 0));

// A list long enough for a walk in slices: "0", "1", ...
QStringList Numbers(int count)
{
    QStringList rows;
    for (int row = 0; row < count; ++row)
        rows << QString::number(row);
    return rows;
}
} // namespace

// The search in grids through the main window on a real database: Ctrl+F, F3 and the popup
// menu on the service calls and the error messages.
class TestGridSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<IntakeFixture> fixture;
    QStringList boxes;
    QStringList askedColumns; // "Sloupec:" of every dialog shown

    QTableView* grid(const char* name)
    {
        return fixture->window().findChild<QTableView*>(QLatin1String(name));
    }

    // Selects the row and the column of that field, as a click would.
    void select(QTableView* view, int row, const QString& field)
    {
        view->setCurrentIndex(view->model()->index(row, GridFieldColumn(view->model(), field)));
    }

    std::function<void(QWidget*)> answer(const QString& value, bool beginning, int choice)
    {
        return [this, value, beginning, choice](QWidget* widget) {
            auto* dialog = static_cast<TFrmFind*>(widget);
            askedColumns << dialog->ui()->EdtColumn->text();
            dialog->ui()->EdtValue->setText(value);
            dialog->ui()->ChBBeginning->setChecked(beginning);
            // With MOVEXA_SCREENSHOTS set, the dialog as filled in goes there for looking at.
            const QString shots = qEnvironmentVariable("MOVEXA_SCREENSHOTS");
            if (!shots.isEmpty())
                dialog->grab().save(shots +
                                    QStringLiteral("/find-%1.png").arg(askedColumns.size()));
            if (choice == TFrmFind::FindFirst)
                QTest::keyClick(dialog->ui()->EdtValue, Qt::Key_Return);
            else if (choice == TFrmFind::FindNext)
                QTest::mouseClick(dialog->ui()->BtnFindNext, Qt::LeftButton);
            else
                QTest::mouseClick(dialog->ui()->BtnCancel, Qt::LeftButton);
        };
    }

    int currentRow(QTableView* view) { return view->currentIndex().row(); }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<IntakeFixture>();
        for (int i = 0; i < Towns.size(); ++i) {
            fixture->dm().ExecuteSql(
                "INSERT INTO Mobily (TelefonniCislo, VyrobniCislo, Obec, Ulice) VALUES (?, ?, ?, "
                "?)",
                {QString::number(601000000 + i), "S" + QString::number(i), Towns[i], "Hlavní"});
            const QVariant lift = fixture->scalar("SELECT max(IdMobil) FROM Mobily");
            // Newest first: the first town gets the latest call.
            const double time = DayNumber::fromDateTime(FirstCall.addSecs(-3600 * i));
            fixture->dm().ExecuteSql("INSERT INTO Services (CasPrijmu, IdMobil) VALUES (?, ?)",
                                     {time, lift});
            fixture->dm().ExecuteSql(
                "INSERT INTO Errors (CasPrijmu, IdMobil, SmsText) VALUES (?, ?, ?)",
                {time, lift, "Porucha " + QString::number(i)});
        }
        QVERIFY(fixture->startWindow());
        QVERIFY(fixture->dm().AQbeServices->open());
        QVERIFY(fixture->dm().AQbeErrors->open());
        SetMessageBoxHandler(
            [this](QWidget*, QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                boxes << text;
                return QMessageBox::Ok;
            });
    }
    void cleanupTestCase()
    {
        SetMessageBoxHandler({});
        fixture.reset();
    }
    void init()
    {
        boxes.clear();
        askedColumns.clear();
    }

    void firstSearch_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("beginning");
        QTest::addColumn<int>("found"); // -1: not found
        QTest::newRow("whole text, other case") << "Obec"
                                                << "brno" << false << 2;
        QTest::newRow("beginning only, not ticked") << "Obec"
                                                    << "BRN" << false << -1;
        QTest::newRow("beginning only, ticked") << "Obec"
                                                << "brn" << true << 1;
        QTest::newRow("accented letters in other case") << "Obec"
                                                        << "BRNĚNEC" << false << 1;
        QTest::newRow("longer than the text") << "Obec"
                                              << "Brnoo" << true << -1;
        // A time is searched as the grid shows it.
        QTest::newRow("time as shown") << "CasPrijmu"
                                       << "12.12.2026 06:00" << true << 2;
        QTest::newRow("time as stored") << "CasPrijmu"
                                        << "46" << true << -1;
    }
    // Ctrl+F searches the selected column from the first row.
    void firstSearch()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, beginning);
        QFETCH(int, found);
        QTableView* services = grid("DBGridServices");
        select(services, 3, field);
        ModalAnswer dialog("TFrmFind", answer(value, beginning, TFrmFind::FindFirst));
        QTest::keyClick(services, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(dialog.answered(), 1);
        const QString title =
            services->model()
                ->headerData(GridFieldColumn(services->model(), field), Qt::Horizontal)
                .toString();
        QCOMPARE(askedColumns, QStringList({title}));
        QCOMPARE(currentRow(services), found < 0 ? 3 : found);
        QCOMPARE(boxes, found < 0 ? QStringList({GetMsg(1038) + "\n(" + title + ": " + value + ")"})
                                  : QStringList());
        QVERIFY(services->updatesEnabled());
    }

    // F3 on the same grid goes on from the row after the match, without the dialog, in the
    // field searched first even when another column is selected now.
    void nextOnSameGrid()
    {
        QTableView* services = grid("DBGridServices");
        select(services, 0, "Obec");
        ModalAnswer dialog("TFrmFind", answer("brn", true, TFrmFind::FindFirst));
        QTest::keyClick(services, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(currentRow(services), 1);
        select(services, 1, "Ulice");
        QList<int> rows;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(services, Qt::Key_F3);
            rows << currentRow(services);
        }
        QCOMPARE(rows, QList<int>({2, 4, 4}));
        QCOMPARE(dialog.answered(), 1);
        QCOMPARE(boxes, QStringList({GetMsg(1038) + "\n(Obec: brn)"}));
    }

    // F3 on another grid asks first; "Hledat další" starts after that grid's current row.
    void nextOnAnotherGrid()
    {
        QTableView* services = grid("DBGridServices");
        QTableView* errors = grid("DbGridErrors");
        select(services, 0, "Obec");
        {
            ModalAnswer dialog("TFrmFind", answer("brno", false, TFrmFind::FindFirst));
            QTest::keyClick(services, Qt::Key_F, Qt::ControlModifier);
            QCOMPARE(currentRow(services), 2);
        }
        select(errors, 2, "SmsText");
        ModalAnswer dialog("TFrmFind", answer("porucha", true, TFrmFind::FindNext));
        QTest::keyClick(errors, Qt::Key_F3);
        QCOMPARE(dialog.answered(), 1);
        QCOMPARE(askedColumns.last(), QStringLiteral("Text SMS"));
        QCOMPARE(currentRow(errors), 3);
        QTest::keyClick(errors, Qt::Key_F3);
        QCOMPARE(currentRow(errors), 4);
        QCOMPARE(dialog.answered(), 1);
        QCOMPARE(currentRow(services), 2);
    }

    // "Storno" forgets the search: nothing moves and the next F3 asks again.
    void cancelForgets()
    {
        QTableView* services = grid("DBGridServices");
        select(services, 0, "Obec");
        ModalAnswer dialog("TFrmFind", answer("brno", false, TFrmFind::Cancel));
        QTest::keyClick(services, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(currentRow(services), 0);
        QVERIFY(!fixture->window().gridTools().finder().searchedModel());
        QTest::keyClick(services, Qt::Key_F3);
        QCOMPARE(dialog.answered(), 2);
        QVERIFY(boxes.isEmpty());
    }

    // A long list is walked in slices with the window's events between them; a list re-read
    // meanwhile is walked again, a list that went away ends the walk.
    void longWalk_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what happens after the first slice
        QTest::addColumn<int>("found");
        QTest::newRow("nothing") << "" << GridFinder::SliceRows * 2 + 10;
        QTest::newRow("list re-read") << "reset" << GridFinder::SliceRows * 2 + 10;
        QTest::newRow("grid's list replaced") << "replace" << -2;
    }
    void longWalk()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, found);
        const QStringList rows = Numbers(GridFinder::SliceRows * 3);
        QStringListModel model(rows);
        QTableView view;
        view.setModel(&model);
        QStringListModel other;
        int resets = 0;
        connect(&model, &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });
        QTimer::singleShot(0, this, [&] {
            if (meanwhile == "reset") {
                model.setStringList(rows);
            } else if (meanwhile == "replace") {
                view.setModel(&other);
            }
        });
        GridFinder finder({}, &view);
        GridSearch search(QString::number(GridFinder::SliceRows * 2 + 10), false);
        QCOMPARE(finder.Walk(&view, 0, 0, search), found);
        QCOMPARE(resets, meanwhile == "reset" ? 1 : 0);
        QVERIFY(view.updatesEnabled());
    }

    // A search that finds nothing leaves the record it started on selected, also when the list
    // got a new row above it during the walk (a call arriving on the calls grid).
    void notFoundKeepsTheRecord()
    {
        QStringListModel model(Numbers(GridFinder::SliceRows * 2));
        QTableView view;
        view.setModel(&model);
        view.setCurrentIndex(model.index(5, 0));
        // Once the dialog is answered and the walk lets the window go on.
        std::function<void()> addRow = [&] {
            if (QApplication::activeModalWidget()) {
                QTimer::singleShot(0, this, addRow);
                return;
            }
            model.insertRows(0, 1);
            model.setData(model.index(0, 0), QStringLiteral("nový"));
        };
        QTimer::singleShot(0, this, addRow);
        GridFinder finder({}, &view);
        ModalAnswer dialog("TFrmFind", answer("nenalezeno", false, TFrmFind::FindNext));
        finder.FindInGrid(&view, false);
        QCOMPARE(dialog.answered(), 1);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(model.rowCount(), GridFinder::SliceRows * 2 + 1);
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("5"));
    }

    // The menu items act on the grid the menu was opened on; "Poslat SMS" is for lifts only.
    void popupMenu()
    {
        GridTools& tools = fixture->window().gridTools();
        QTableView* errors = grid("DbGridErrors");
        QTableView* services = grid("DBGridServices");
        select(errors, 0, "Obec");
        services->setFocus();
        tools.PMnGridsPopup(errors);
        QVERIFY(!tools.MnISendSms()->isVisible());
        ModalAnswer dialog("TFrmFind", answer("ostrava", false, TFrmFind::FindFirst));
        tools.MnIFindFirst()->trigger();
        QCOMPARE(currentRow(errors), 3);
        QCOMPARE(askedColumns, QStringList({"Obec"}));
        tools.MnIFindNext()->trigger();
        QCOMPARE(currentRow(errors), 3);
        QCOMPARE(boxes.size(), 1);
        QStringList items;
        for (const QAction* action : tools.PMnGrids()->actions())
            items << action->text();
        // "Převzít" of the calls grid first, hidden for this grid.
        QCOMPARE(items, QStringList({"Převzít", "Uložit vzhled tabulky", "Najít (Ctrl-F)",
                                     "Najít další (F3)", "Poslat SMS"}));
        QVERIFY(!tools.PMnGrids()->actions().first()->isVisible());
        QCOMPARE(errors->contextMenuPolicy(), Qt::CustomContextMenu);
    }
};

QTEST_MAIN(TestGridSearch)
#include "tst_gridsearch.moc"
