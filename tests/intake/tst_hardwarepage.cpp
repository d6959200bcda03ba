/*
 * Drives the main window's hardware settings page against simulated boards. Each test builds an
 * IntakeFixture, registers boards and their lines before starting the window, then acts through
 * the page's widgets. It then checks what the boards received, what the grid shows, or which
 * errors appeared. Effects that happen later are awaited with pumpUntil or QTRY_COMPARE instead of
 * being checked at once.
 */
#include "fixture_intake.h"

#include "BoardSimulator.h"
#include "LiftGlobal.h"
#include "ReceivingLines.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "TModemInfo.h"
#include "ui_TFrmMain.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QtTest>

namespace {
// Serial numbers of the simulated boards; the same strings are stored as DeviceName, which is how
// the tests find a board's grid row.
const QString Board1 = QStringLiteral("HLV0001");
const QString Board2 = QStringLiteral("HLV0002");

// Collects the text of each visible critical message box among the top-level widgets, so a test
// can count how often one error was shown; hidden boxes and boxes with other icons are left out.
QStringList errorBoxTexts()
{
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->icon() == QMessageBox::Critical)
            texts << box->text();
    }
    return texts;
}
} // namespace

// The buttons of the hardware page and the board listing, through the main window and the
// simulated boards.
class TestHardwarePage : public QObject
{
    Q_OBJECT

private slots:
    // Every board row has port 0: "Připojit modem" must re-initialise the board of the chosen
    // row, not the first board.
    void connectModemInitialisesTheChosenBoard_data()
    {
        // Both orders are run, so the test fails if the button acts on one fixed board whichever
        // row is chosen.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("other");
        QTest::newRow("first board") << Board1 << Board2;
        QTest::newRow("second board") << Board2 << Board1;
    }
    void connectModemInitialisesTheChosenBoard()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, other);
        IntakeFixture fixture;
        QVERIFY(fixture.boards().addBoard(Board1));
        QVERIFY(fixture.boards().addBoard(Board2));
        fixture.addBoardLine(QStringLiteral("Deska1"), Board1, 0);
        fixture.addBoardLine(QStringLiteral("Deska2"), Board2, 1);
        QVERIFY(fixture.startWindow());
        // Startup sends its own commands to both boards; waiting until both queues are idle and
        // then clearing the logs leaves only what the button causes.
        QVERIFY(fixture.pumpUntil([&] {
            return fixture.boardLine(Board1).queueIdle() && fixture.boardLine(Board2).queueIdle();
        }));
        QVERIFY(fixture.boards().clearCommandLog(Board1));
        QVERIFY(fixture.boards().clearCommandLog(Board2));

        TFrmMain& window = fixture.window();
        // The row is looked up by DeviceName in the data set behind the grid rather than assumed
        // from the order of insertion.
        window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtSettings);
        SqlDataSet& rows = *fixture.dm().AQbeModem;
        int row = -1;
        for (int i = 0; i < rows.rowCount(); ++i) {
            if (rows.value(i, QStringLiteral("DeviceName")).toString() == chosen)
                row = i;
        }
        QVERIFY(row >= 0);
        QTableView* grid = window.ui()->DbGridModemy;
        // Only the grid's current index is set before the click; that is the choice the button
        // must follow.
        grid->setCurrentIndex(grid->model()->index(row, 0));
        window.ui()->BtnConnectModem->click();

        // The wait ends once the chosen board has received AT@MOD? and its queue is idle; then its
        // log must start with AT@RESET and the other board's log must still be empty.
        QVERIFY(fixture.pumpUntil([&] {
            return fixture.boards().commandLog(chosen).contains(QStringLiteral("AT@MOD?")) &&
                   fixture.boardLine(chosen).queueIdle();
        }));
        QCOMPARE(fixture.boards().commandLog(chosen).first(), QStringLiteral("AT@RESET"));
        QCOMPARE(fixture.boards().commandLog(other), QStringList());
    }

    // Showing the computer's settings reads its lines again: a line added and a name changed
    // in the database meanwhile show, and the selected line stays selected.
    void showingThePageReadsTheLinesAgain()
    {
        IntakeFixture fixture;
        QVERIFY(fixture.boards().addBoard(Board1));
        const int first = fixture.addBoardLine(QStringLiteral("Deska1"), Board1, 0);
        QVERIFY(fixture.startWindow());
        TFrmMain& window = fixture.window();
        window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtSettings);
        SqlDataSet& rows = *fixture.dm().AQbeModem;
        QCOMPARE(rows.rowCount(), 1);
        QTableView* grid = window.ui()->DbGridModemy;
        // Row 0 is the only line, so this selects the line whose id is first.
        grid->setCurrentIndex(grid->model()->index(0, 0));

        // Leaving the settings tab first makes the switch back a new showing; the INSERT and
        // UPDATE run while the page is hidden.
        window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtCall);
        fixture.dm().ExecuteSql(QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, "
                                               "ComPort, TypeCall, DeviceName) VALUES "
                                               "('Modem', ?, 0, 2, '')"),
                                {LiftGlobal::LocalComputerName});
        fixture.dm().ExecuteSql(
            QStringLiteral("UPDATE Modemy SET ModemName = 'Deska A' WHERE IdModem = ?"), {first});
        // Writing to the database alone does not change the data set: it keeps one row until the
        // page is shown again, where it must grow to two.
        QCOMPARE(rows.rowCount(), 1);
        window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtSettings);
        QCOMPARE(rows.rowCount(), 2);
        // The selection is checked by IdModem and name, not by row number, since reading again may
        // put the line on another row.
        QVERIFY(grid->currentIndex().isValid());
        QCOMPARE(rows.value(grid->currentIndex().row(), QStringLiteral("IdModem")).toInt(), first);
        QCOMPARE(rows.value(grid->currentIndex().row(), QStringLiteral("ModemName")).toString(),
                 QStringLiteral("Deska A"));
        // Names and titles whole.
        QHeaderView* header = grid->horizontalHeader();
        // Each header section must be at least as wide as its size hint, so no title or name is
        // cut; a failure names the column's title.
        for (int column = 0; column < header->count(); ++column)
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                     qPrintable(grid->model()->headerData(column, Qt::Horizontal).toString()));
        // With MOVEXA_SCREENSHOTS set, a picture of the grid's parent is saved there as
        // hardware.png; without it nothing is written.
        if (const QString folder = qEnvironmentVariable("MOVEXA_SCREENSHOTS"); !folder.isEmpty())
            grid->parentWidget()->grab().save(folder + QStringLiteral("/hardware.png"));
    }

    // A failing listing of the USB devices: an error box and an event, once per listing.
    void listingErrorIsShownAndLogged()
    {
        IntakeFixture fixture;
        QVERIFY(fixture.boards().addBoard(Board1));
        fixture.addBoardLine(QStringLiteral("Deska1"), Board1, 0);
        // Closing the simulated boards before the window starts makes the listing at startup fail.
        fixture.boards().close(); // the bus no longer answers a listing
        QVERIFY(fixture.startWindow());
        const QString text = QStringLiteral("GetFTDeviceCount - General IO Error...");
        // The error must appear as exactly one box, one event line and one row in Udalosti; the
        // retrying checks wait for startup to report it.
        QTRY_COMPARE(errorBoxTexts().count(text), 1);
        QTRY_COMPARE(fixture.eventLines().filter(text).size(), 1);
        QCOMPARE(fixture
                     .scalar(QStringLiteral("SELECT count(*) FROM Udalosti WHERE Udalost LIKE ?"),
                             {QStringLiteral("%General IO Error%")})
                     .toInt(),
                 1);
    }
};

// QTEST_MAIN creates the application object the window and message boxes need and runs each
// private slot as a test.
QTEST_MAIN(TestHardwarePage)
#include "tst_hardwarepage.moc"
