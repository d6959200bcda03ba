#include "fixture_intake.h"

#include "BoardSimulator.h"
#include "DayNumber.h"
#include "HealthConsole.h"
#include "HealthMonitor.h"
#include "LiftGlobal.h"
#include "LineStatePanel.h"
#include "ReceivingLines.h"
#include "SilentLiftCheck.h"
#include "SupervisionConsole.h"
#include "TFrmMain.h"
#include "TModemInfo.h"
#include "ui_TFrmMain.h"

#include "TDmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QMessageBox>
#include <QtTest>
#include <optional>

namespace {
const QString Board1 = QStringLiteral("HLV0001");
const QString Board2 = QStringLiteral("HLV0002");

// What the board holds unread once the bytes sent so far are read: the text after the last
// complete line.
QByteArray unfinishedTail(const QByteArray& sent)
{
    const qsizetype end = sent.lastIndexOf("\r\n");
    return end < 0 ? sent : sent.mid(end + 2);
}
} // namespace

// Call reports of receiver boards through the dispatcher's main window, from the simulated
// board's bytes to the rows of the database file.
class TestBoardIntake : public QObject
{
    Q_OBJECT

private slots:
    void callReportIsRegistered_data()
    {
        QTest::addColumn<int>("typeCall");
        QTest::addColumn<QList<QByteArray>>("pieces"); // each read on its own
        QTest::addColumn<QString>("lift");             // "A", "B" or "none"
        QTest::addColumn<QString>("text");

        // Lift A: 123456789 / 4711; lift B: 111111111 / 999.
        QTest::newRow("emergency") << 0 << QList<QByteArray>{"CLIP 123456789\r\nID 4711\r\n"} << "A"
                                   << "CLIP: 123456789, SNo: 4711";
        QTest::newRow("service") << 1 << QList<QByteArray>{"CLIP 123456789\r\nID 4711\r\n"} << "A"
                                 << "CLIP: 123456789, SNo: 4711";
        // Found by the serial alone, the record keeps the (empty) caller part: no text.
        QTest::newRow("ID without CLIP") << 0 << QList<QByteArray>{"ID 4711\r\n"} << "A"
                                         << "null";
        QTest::newRow("ID without CLIP, unknown serial")
            << 1 << QList<QByteArray>{"ID 5555\r\n"} << "none"
            << "SNo: 5555";
        // Were the first CLIP used, caller and serial would name different lifts.
        QTest::newRow("the later of two CLIPs")
            << 0 << QList<QByteArray>{"CLIP 111111111\r\nCLIP 123456789\r\nID 4711\r\n"} << "A"
            << "CLIP: 123456789, SNo: 4711";
        QTest::newRow("CR LF split across reads")
            << 0 << QList<QByteArray>{"CLIP 123456789\r", "\nID 4711\r", "\n"} << "A"
            << "CLIP: 123456789, SNo: 4711";
        QTest::newRow("line cut anywhere")
            << 1 << QList<QByteArray>{"CL", "IP +420111111111\r\nI", "D 999", "\r\n"} << "B"
            << "CLIP: 111111111, SNo: 999";
    }
    void callReportIsRegistered()
    {
        QFETCH(int, typeCall);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QString, lift);
        QFETCH(QString, text);
        IntakeFixture fixture;
        const int liftA = fixture.addLift("123456789", "4711");
        const int liftB = fixture.addLift("111111111", "999");
        QVERIFY(fixture.boards().addBoard(Board1));
        const int idModem = fixture.addBoardLine("Deska1", Board1, typeCall);
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.pumpUntil([&] { return fixture.boardLine(Board1).queueIdle(); }));

        const QString table = typeCall == 0 ? "Volani" : "Services";
        const QString countRows = "SELECT count(*) FROM " + table;
        QByteArray sent;
        for (const QByteArray& piece : pieces) {
            QCOMPARE(fixture.scalar(countRows).toInt(), 0);
            sent += piece;
            QVERIFY(fixture.boards().sendBytes(Board1, piece));
            QVERIFY(fixture.pumpUntil(
                [&] { return fixture.boardLine(Board1).UsbRxBuffer == unfinishedTail(sent); }));
        }
        QVERIFY(fixture.pumpUntil([&] { return fixture.scalar(countRows).toInt() > 0; }));
        // Whatever else the timer reads: the report gives one row.
        for (int i = 0; i < 10; ++i)
            fixture.window().receivingLines().InputTick();
        QCoreApplication::processEvents();

        const int expectedLift = lift == "A" ? liftA : lift == "B" ? liftB : -1;
        const QString textColumn = typeCall == 0 ? "PrijatyKod" : "Poznamka";
        QCOMPARE(fixture.rows(QStringLiteral("SELECT IdModem, IdMobil, %1, CasPrijmu FROM %2")
                                  .arg(textColumn, table),
                              {"CasPrijmu"}),
                 QStringList{QStringLiteral("%1|%2|%3|%4")
                                 .arg(idModem)
                                 .arg(expectedLift)
                                 .arg(text, DayNumber::formatDateTime(fixture.dayNumberNow()))});
        // The other kind of call got nothing.
        QCOMPARE(fixture
                     .scalar(QStringLiteral("SELECT count(*) FROM %1")
                                 .arg(typeCall == 0 ? "Services" : "Volani"))
                     .toInt(),
                 0);
        // The window's own list was refreshed by the announcement of the new row.
        TDmMain& dm = fixture.window().dataModule();
        const SqlDataSet* list = typeCall == 0 ? dm.AQbeCallWithDet : dm.AQbeServices;
        QTRY_COMPARE(list->rowCount(), 1);
        QCOMPARE(fixture.boardLine(Board1).LastClip, QString());
        QVERIFY(fixture.eventLines()
                    .filter(QRegularExpression(" {2}Receive \\[Deska1\\]: ID "))
                    .size() == 1);
    }

    // Many reports at once, more bytes than the receive buffer holds: every one is registered.
    void burstLargerThanTheBuffer()
    {
        IntakeFixture fixture;
        QVERIFY(fixture.boards().addBoard(Board1));
        fixture.addBoardLine("Deska1", Board1, 0);
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.pumpUntil([&] { return fixture.boardLine(Board1).queueIdle(); }));

        constexpr int calls = 200;
        QByteArray burst;
        for (int i = 0; i < calls; ++i)
            burst += QStringLiteral("CLIP 60%1\r\nID SN%2\r\n")
                         .arg(i, 7, 10, QLatin1Char('0'))
                         .arg(i)
                         .toLatin1();
        QVERIFY(burst.size() > 2 * 2048);
        QVERIFY(fixture.boards().sendBytes(Board1, burst));
        QVERIFY(fixture.pumpUntil(
            [&] { return fixture.scalar("SELECT count(*) FROM Volani").toInt() >= calls; }));
        QCoreApplication::processEvents();
        QCOMPARE(fixture.scalar("SELECT count(*) FROM Volani").toInt(), calls);
        QCOMPARE(fixture.scalar("SELECT count(DISTINCT PrijatyKod) FROM Volani").toInt(), calls);
        QCOMPARE(fixture
                     .scalar("SELECT PrijatyKod FROM Volani WHERE IdVolani = (SELECT "
                             "max(IdVolani) FROM Volani)")
                     .toString(),
                 QStringLiteral("CLIP: 600000199, SNo: SN199"));
        QVERIFY(fixture.eventLines().filter("without a line end").isEmpty());
    }

    // A board that drops off USB for 8 s is opened and prepared again once it is listed again,
    // with one event for the loss and one for the return, and its next call is registered
    // within seconds of its return.
    void boardComesBack()
    {
        IntakeFixture fixture;
        const int lift = fixture.addLift("123456789", "4711");
        QVERIFY(fixture.boards().addBoard(Board1));
        const int idModem = fixture.addBoardLine("Deska1", Board1, 0);
        QVERIFY(fixture.startWindow());
        TModemInfo& line = fixture.boardLine(Board1);
        QVERIFY(fixture.pumpUntil([&] { return line.queueIdle() && line.LineState == 0; }));

        QVERIFY(fixture.boards().unplug(Board1));
        QVERIFY(fixture.pumpUntil([&] { return !line.Usb && line.LineState == 1; }));
        for (int second = 0; second < 8; second += 2) {
            fixture.advance(2);
            fixture.pumpUntil([] { return false; }, 50);
        }
        QVERIFY(!line.Usb);
        QVERIFY(fixture.boards().clearCommandLog(Board1));

        QVERIFY(fixture.boards().plug(Board1));
        fixture.advance(2);
        QVERIFY(
            fixture.pumpUntil([&] { return line.Usb && line.queueIdle() && line.LineState == 0; }));
        QCOMPARE(fixture.boards().commandLog(Board1).value(0), QStringLiteral("AT@RESET"));
        QVERIFY(fixture.boards().placeCall(Board1, "123456789", "4711"));
        QVERIFY(fixture.pumpUntil(
            [&] { return fixture.scalar("SELECT count(*) FROM Volani").toInt() == 1; }));
        QCOMPARE(fixture.rows("SELECT IdModem, IdMobil FROM Volani"),
                 QStringList{QStringLiteral("%1|%2").arg(idModem).arg(lift)});
        for (const QString& event : {QStringLiteral("Board lost [Deska1]: HLV0001"),
                                     QStringLiteral("Board back [Deska1]: HLV0001")})
            QCOMPARE(
                fixture.scalar("SELECT count(*) FROM Udalosti WHERE Udalost = ?", {event}).toInt(),
                1);
    }

    // A board that comes and goes at night leaves no box to click away: each loss and return
    // is one event, and the loss a row in the window's list of lines down until the board is
    // back. The window stays usable throughout and takes the next call.
    void boardComingAndGoingLeavesNoBox()
    {
        IntakeFixture fixture;
        fixture.addLift("123456789", "4711");
        QVERIFY(fixture.boards().addBoard(Board1));
        fixture.addBoardLine("Deska1", Board1, 0);
        QVERIFY(fixture.startWindow());
        TModemInfo& line = fixture.boardLine(Board1);
        QVERIFY(fixture.pumpUntil([&] { return line.queueIdle() && line.LineState == 0; }));
        const LineStatePanel& panel = fixture.window().lineStatePanel();
        const QAbstractItemModel& down = *panel.LstLineStates()->model();
        QVERIFY(panel.isHidden());

        for (int cycle = 0; cycle < 6; ++cycle) {
            QVERIFY(fixture.boards().unplug(Board1));
            QVERIFY(fixture.pumpUntil([&] { return !line.Usb && down.rowCount() == 1; }));
            QVERIFY(!panel.isHidden());
            QCOMPARE(down.index(0, 0).data().toString(),
                     fixture.localNow().toString("dd.MM.yy hh:mm:ss ") + "modem Deska1 neodpovídá");
            QVERIFY(!QApplication::activeModalWidget());
            fixture.advance(2);
            QVERIFY(fixture.boards().plug(Board1));
            fixture.advance(2);
            QVERIFY(fixture.pumpUntil([&] {
                return line.Usb && line.queueIdle() && line.LineState == 0 && down.rowCount() == 0;
            }));
            QVERIFY(panel.isHidden());
        }
        QVERIFY(!QApplication::activeModalWidget());
        QList<QMessageBox*> boxes = fixture.window().findChildren<QMessageBox*>();
        boxes.removeIf([](const QMessageBox* box) { return !box->isVisible(); });
        QCOMPARE(boxes.size(), 0);
        QVERIFY(fixture.boards().placeCall(Board1, "123456789", "4711"));
        QVERIFY(fixture.pumpUntil(
            [&] { return fixture.scalar("SELECT count(*) FROM Volani").toInt() == 1; }));
        for (const auto& [event, count] :
             {std::pair{QStringLiteral("modem Deska1 neodpovídá"), 6},
              std::pair{QStringLiteral("modem Deska1 připojen do sítě"), 7}})
            QCOMPARE(
                fixture.scalar("SELECT count(*) FROM Udalosti WHERE Udalost = ?", {event}).toInt(),
                count);
    }

    // Two lines down are listed newest first; the one that is back leaves the list.
    void twoLinesDownNewestFirst()
    {
        IntakeFixture fixture;
        for (const QString& serial : {Board1, Board2})
            QVERIFY(fixture.boards().addBoard(serial));
        fixture.addBoardLine("Deska1", Board1, 0);
        fixture.addBoardLine("Deska2", Board2, 0);
        // A second language whose caption the list takes from the message table.
        fixture.dm().ExecuteSql("INSERT INTO InterTexts (IdLanguage, ControlName, DisplayName) "
                                "VALUES (1029, '1370', 'Lines down, newest first')");
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.pumpUntil([&] {
            return fixture.boardLine(Board1).LineState == 0 &&
                   fixture.boardLine(Board2).LineState == 0;
        }));
        const LineStatePanel& panel = fixture.window().lineStatePanel();
        const QAbstractItemModel& down = *panel.LstLineStates()->model();
        QCOMPARE(panel.title(), QStringLiteral("Linky mimo provoz (nejnovější nahoře)"));
        QStringList expected;
        for (const QString& serial : {Board1, Board2}) {
            fixture.advance(75);
            QVERIFY(fixture.boards().unplug(serial));
            expected.prepend(fixture.localNow().toString("dd.MM.yy hh:mm:ss ") + "modem " +
                             fixture.boardLine(serial).ModemName + " neodpovídá");
            QVERIFY(fixture.pumpUntil([&] { return down.rowCount() == expected.size(); }));
        }
        QStringList shown;
        for (int row = 0; row < down.rowCount(); ++row)
            shown << down.index(row, 0).data().toString();
        QCOMPARE(shown, expected);
        const QString shots = qEnvironmentVariable("MOVEXA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QVERIFY(fixture.logInAdministrator());
            QCoreApplication::processEvents();
            QVERIFY(fixture.window().grab().save(shots + "/line_states_two_down.png"));
        }

        QVERIFY(fixture.boards().plug(Board1));
        fixture.advance(2);
        QVERIFY(fixture.pumpUntil([&] { return down.rowCount() == 1; }));
        QCOMPARE(down.index(0, 0).data().toString(), expected.first());

        // The window stores its language for the user as it closes: put it back first.
        const auto restore = qScopeGuard([previous = LiftGlobal::CurrentLanguageId] {
            LiftGlobal::CurrentLanguageId = previous;
        });
        QComboBox* languages = fixture.window().ui()->CmBLanguages;
        emit languages->activated(languages->findData(1029));
        QCOMPARE(panel.title(), QStringLiteral("Lines down, newest first"));
    }

    // A board plugged in for the first time while the dispatcher runs is offered for
    // configuration, as at start, and only once.
    void newBoardIsOffered()
    {
        IntakeFixture fixture;
        QVERIFY(fixture.boards().addBoard(Board1));
        fixture.addBoardLine("Deska1", Board1, 0);
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.pumpUntil([&] { return fixture.boardLine(Board1).queueIdle(); }));
        // Offered to somebody who may configure lines.
        QVERIFY(fixture.logInAdministrator());
        QSignalSpy offered(&fixture.window().receivingLines(), &ReceivingLines::newBoardFound);
        QStringList dialogs;
        QTimer dismiss;
        QObject::connect(&dismiss, &QTimer::timeout, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                dialogs << dialog->objectName();
                dialog->close();
            }
        });
        dismiss.start(20);

        QVERIFY(fixture.boards().addBoard(Board2));
        for (int second = 0; second < 6; second += 2) {
            fixture.advance(2);
            fixture.pumpUntil([&] { return false; }, 200);
        }
        QCOMPARE(offered.count(), 1);
        QCOMPARE(offered.first().at(1).toString(), Board2);
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(!fixture.window().receivingLines().lines().FindLineByDevice(Board2)->Active);
    }

    // A board nobody configured, found at start, waits for somebody who may configure it: no
    // dialog stands in the way of the start, and the supervision runs.
    void startGoesOnWhileANewBoardWaits()
    {
        IntakeFixture fixture;
        QVERIFY(fixture.boards().addBoard(Board1));
        QVERIFY(fixture.boards().addBoard(Board2));
        fixture.addBoardLine("Deska1", Board1, 0);
        QVERIFY(fixture.startWindow());
        TFrmMain& window = fixture.window();
        QVERIFY(window.receivingLines().lines().FindLineByDevice(Board2));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(window.supervision().silentLifts().TmrSilentLifts()->isActive());
        QVERIFY(window.health().monitor().TmrHealth()->isActive());
    }

    void modeReports_data()
    {
        QTest::addColumn<int>("mode1");
        QTest::addColumn<int>("mode2");
        QTest::addColumn<bool>("night");
        // Board 1 takes emergency calls, board 2 service calls: only the emergency board, which
        // the night button switches, decides.
        QTest::newRow("both night") << 0 << 0 << true;
        QTest::newRow("service board in day") << 0 << 1 << true;
        QTest::newRow("emergency board in day") << 1 << 0 << false;
        QTest::newRow("both day") << 1 << 1 << false;
    }
    void modeReports()
    {
        QFETCH(int, mode1);
        QFETCH(int, mode2);
        QFETCH(bool, night);
        IntakeFixture fixture;
        QVERIFY(fixture.boards().addBoard(Board1));
        QVERIFY(fixture.boards().addBoard(Board2));
        QVERIFY(fixture.boards().setBoardMode(Board1, mode1));
        QVERIFY(fixture.boards().setBoardMode(Board2, mode2));
        fixture.addBoardLine("Deska1", Board1, 0);
        fixture.addBoardLine("Deska2", Board2, 1);
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.pumpUntil([&] {
            return fixture.boardLine(Board1).queueIdle() && fixture.boardLine(Board2).queueIdle();
        }));
        QCOMPARE(fixture.boardLine(Board1).BoardMode, mode1);
        QCOMPARE(fixture.boardLine(Board2).BoardMode, mode2);
        QCOMPARE(fixture.window().NightMode, night);

        // A board switched over reports its mode at the next query, and the whole dispatcher
        // follows.
        QVERIFY(fixture.boards().setBoardMode(Board2, night ? 1 : 0));
        QVERIFY(fixture.boards().setBoardMode(Board1, night ? 1 : 0));
        for (const QString& serial : {Board1, Board2}) {
            TModemInfo& line = fixture.boardLine(serial);
            line.appendCommand({QStringLiteral("AT@MOD?"), QStringLiteral("OK\r\n")});
            line.CommandIndex = 0;
            QVERIFY(line.SendNextCommand());
            QCOMPARE(line.BoardMode, -1);
            QVERIFY(fixture.pumpUntil([&] { return line.queueIdle(); }));
        }
        QCOMPARE(fixture.window().NightMode, !night);
    }
};

QTEST_MAIN(TestBoardIntake)
#include "tst_boardintake.moc"
