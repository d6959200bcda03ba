/*
 * Tests ReceivingLines, which opens configured boards found on a simulated USB bus and serial
 * lines on pseudo-terminals, sends each one its command sequence, reads input on timer ticks and
 * registers calls in the database. init() builds a fresh bus, fixture database, event log, call
 * registration and lines object for each test, and cleanup() tears them down in reverse order
 * after detaching the packet receiver. The clock source returns the member now, which tests move
 * with advance(). Supervision, keep-alive and SMS timeouts are then triggered by calling the tick
 * methods by hand instead of waiting. The texts of emitted string packets are collected in events,
 * so tests can check the logged traffic.
 */
#include "fixture_dispatcher.h"
#include "fixture_pty.h"

#include "CallRegistration.h"
#include "Clock.h"
#include "EventLog.h"
#include "FTDeviceList.h"
#include "LiftGlobal.h"
#include "ReceivingLines.h"
#include "SimBus.h"
#include "TDmMain.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Serial numbers of the simulated boards; a board is matched to its Modemy row by this serial in
// DeviceName.
const QString Board1 = QStringLiteral("HLV0001");
const QString Board2 = QStringLiteral("HLV0002");
} // namespace

// The dispatcher's lines against simulated boards and a pseudo-terminal, on a real database,
// with the clock moved by hand.
class TestLines : public QObject
{
    Q_OBJECT

    QDateTime now;
    // Owns the database that the event log, registration and lines all reference, so it is created
    // before them and destroyed after them.
    std::unique_ptr<DispatcherFixture> fixture;
    std::unique_ptr<EventLog> eventLog;
    std::unique_ptr<CallRegistration> registration;
    std::unique_ptr<ReceivingLines> lines;
    std::unique_ptr<SimBus> bus;
    // Texts of every string packet delivered to the receiver installed in init; cleared for each
    // test.
    QStringList events;

    // Only changes what Clock returns; no timeout fires until a tick method runs afterwards.
    void advance(int seconds) { now = now.addSecs(seconds); }

    // Inserts a board row with ComPort 0, the serial as DeviceName and 9600 8N1, and returns its
    // IdModem through max(IdModem), which assumes the new row has the highest id. typeCall picks
    // the registration table (0 gives Volani, 1 gives Services in boardCallsAreRegistered), and
    // ringing becomes LengthRinging, so 12 shows up as AT@TIME12.
    int addBoardRow(const QString& name, const QString& serial, int typeCall, int ringing)
    {
        fixture->dm().ExecuteSql(
            "INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, DeviceName, "
            "LengthRinging, Baud, DataBits, StopBits, Parity) VALUES (?, ?, 0, ?, ?, ?, 9600, 8, "
            "1, 0)",
            {name, LiftGlobal::LocalComputerName, typeCall, serial, ringing});
        return fixture->scalar("SELECT max(IdModem) FROM Modemy").toInt();
    }

    // Serial lines are looked up by port number: the COMn setting maps the port to a device path,
    // and the row has TypeCall 2 and an empty DeviceName.
    void addComRow(const QString& name, int port, int intervalSms, const QString& device)
    {
        // For example, port 5 stores the pseudo-terminal path under the key "COM5".
        fixture->dm().SetSetting(QStringLiteral("COM%1").arg(port), device);
        fixture->dm().ExecuteSql(
            "INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, DeviceName, Baud, "
            "DataBits, StopBits, Parity, IntervalSms) VALUES (?, ?, ?, 2, '', 9600, 8, 1, 0, ?)",
            {name, LiftGlobal::LocalComputerName, port, intervalSms});
    }

    // Runs the input timer's work until the condition holds (the simulator answers on its own
    // thread) or a few seconds pass.
    bool pumpUntil(const std::function<bool()>& condition)
    {
        // After 5000 ms the helper returns false, and the caller's QVERIFY fails instead of
        // hanging.
        const QDeadlineTimer deadline(5000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            // No timer runs in these tests, so InputTick does the input timer's work here,
            // processEvents delivers queued signals from the simulator thread, and the short sleep
            // gives that thread time to answer.
            lines->InputTick();
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return true;
    }

    // Returns a reference into the lines list and expects the serial to have a configured line.
    TModemInfo& board(const QString& serial) { return *lines->lines().FindLineByDevice(serial); }

    BoardSimulator& sim() { return bus->simulator(); }

private slots:
    void init()
    {
        // Fixed UTC start time that advance() moves forward.
        now = QDateTime(QDate(2026, 12, 12), QTime(9, 0), Qt::UTC);
        Clock::setSource([this] { return now; });
        // The bus is created first so its simulated devices exist when the lines enumerate and
        // open them; it is reset last.
        bus = std::make_unique<SimBus>();
        fixture = std::make_unique<DispatcherFixture>();
        eventLog = std::make_unique<EventLog>(fixture->dm());
        registration = std::make_unique<CallRegistration>(fixture->dm());
        // Holds references to the database, the registration and the event log, so those must
        // outlive it, which the reset order in cleanup keeps.
        lines = std::make_unique<ReceivingLines>(fixture->dm(), *registration, *eventLog);
        events.clear();
        // Only the text of each packet is kept, in arrival order.
        SetStringPacketReceiver(
            lines.get(), [this](std::unique_ptr<TStringPacket> packet) { events << packet->text; });
    }

    void cleanup()
    {
        // Detached first, so packets produced while the objects below are destroyed are no longer
        // routed into this test.
        SetStringPacketReceiver(nullptr, {});
        lines.reset();
        registration.reset();
        eventLog.reset();
        fixture.reset();
        bus.reset();
        // Runs after everything else, so no object that reads Clock outlives the test's clock
        // source.
        Clock::resetSource();
    }

    // Three devices are on the bus but only Board1 has a row, and the row for HLV0009 has no
    // device: only Board1 opens, Board2 is offered as new, and the missing board is reported down.
    void opensOnlyConfiguredHalvoxBoards()
    {
        QVERIFY(sim().addBoard(Board1));
        QVERIFY(sim().addDevice("FT9X1", "USB Serial Converter"));
        QVERIFY(sim().addBoard(Board2));
        addBoardRow("Deska1", Board1, 1, 12);
        addBoardRow("Chybí", "HLV0009", 0, 6);
        // Per-board setting keyed by serial and command; with TRUE, AT@GLW1 is appended to
        // Board1's start sequence.
        fixture->dm().SetSetting(Board1 + "|AT@GLW1", "TRUE");

        // Enumeration follows the order in which devices were added to the simulator, as the
        // listing below shows.
        QCOMPARE(GetFTDeviceCount(), 3);
        QStringList listing;
        for (int i = 0; i < 3; ++i)
            listing << GetFTDeviceDescription(i) + '/' + GetFTDeviceSerialNo(i);
        QCOMPARE(listing,
                 QStringList({"Halvox/HLV0001", "USB Serial Converter/FT9X1", "Halvox/HLV0002"}));

        // newBoardFound is emitted for each board on the bus without a row; argument 1 carries its
        // serial.
        QSignalSpy offered(lines.get(), &ReceivingLines::newBoardFound);
        lines->OpenComLines();
        lines->OpenBoards();
        QVERIFY(sim().isOpen(Board1));
        QVERIFY(!sim().isOpen(Board2));
        QCOMPARE(offered.count(), 1);
        QCOMPARE(offered.first().at(1).toString(), Board2);
        // Baud rate comes from the row, and DTR and RTS are raised on open.
        QCOMPARE(sim().lines(Board1).baudRate, 9600u);
        QVERIFY(sim().lines(Board1).dtr && sim().lines(Board1).rts);

        // Each command goes out only after the previous answer was read.
        QCOMPARE(sim().commandLog(Board1), QStringList({"AT@RESET"}));
        QVERIFY(pumpUntil([&] { return board(Board1).queueIdle(); }));
        // AT@TIME12 carries the row's LengthRinging of 12, and AT@GLW1 from the setting comes
        // last.
        QCOMPARE(sim().commandLog(Board1), QStringList({"AT@RESET", "AT@AUTO", "AT@TYPE0",
                                                        "AT@TIME12", "AT@MOD?", "AT@GLW1"}));
        // Lets queued state changes land before LineState and BoardMode are read.
        QCoreApplication::processEvents();
        QCOMPARE(board(Board1).LineState, 0);
        QCOMPARE(board(Board1).BoardMode, 1);
        QCOMPARE(lines->lines().FindLineByDevice("HLV0009")->LineState, 1);
        // The absent board is listed as down; the board that came up connected is only logged.
        const LineStateList& down = lines->lineStates();
        // Only the absent board is listed; the connected board's event is checked in the Udalosti
        // table instead.
        QCOMPARE(down.rowCount(), 1);
        QVERIFY(down.index(0).data().toString().endsWith("modem Chybí neodpovídá"));
        QCOMPARE(fixture
                     ->scalar("SELECT count(*) FROM Udalosti WHERE Udalost = 'modem Deska1 "
                              "připojen do sítě'")
                     .toInt(),
                 1);
        // The six commands are numbered 0 to 5, so the first one is logged as (0/5).
        QVERIFY(events.contains("Send to [Deska1]: (0/5) AT@RESET"));
    }

    // Each row gives the board's TypeCall, the raw bytes it sends and the text expected in the
    // registered call.
    void boardCallsAreRegistered_data()
    {
        QTest::addColumn<int>("typeCall");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("emergency")
            << 0 << QByteArray("CLIP 123456789\r\nID 4711\r\n") << "CLIP: 123456789, SNo: 4711";
        QTest::newRow("service") << 1 << QByteArray("CLIP 123456789\r\nID 4711\r\n")
                                 << "CLIP: 123456789, SNo: 4711";
        QTest::newRow("ID without CLIP") << 0 << QByteArray("ID 4711\r\n") << "SNo: 4711";
        QTest::newRow("later CLIP wins")
            << 0 << QByteArray("CLIP 111111111\r\nclip 123456789\r\nID 4711\r\n")
            << "CLIP: 123456789, SNo: 4711";
        // 3000 bytes without a line end exceed the 2048-byte input buffer checked at 189, so they
        // are dropped before the CLIP line.
        QTest::newRow("overlong line dropped")
            << 0 << QByteArray(3000, 'A') + "\r\nCLIP 123456789\r\nID 4711\r\n"
            << "CLIP: 123456789, SNo: 4711";
        // All 256 byte values, with CR replaced by 'x', so the block holds no CR LF and cannot end
        // a line early.
        QByteArray binary;
        for (int b = 0; b < 256; ++b)
            binary.append(char(b == '\r' ? 'x' : b));
        QTest::newRow("bytes that are not text") << 1 << binary + "\r\nID 4711\r\n"
                                                 << "SNo: 4711";
    }
    void boardCallsAreRegistered()
    {
        QFETCH(int, typeCall);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expectedText);
        QVERIFY(sim().addBoard(Board1));
        const int idModem = addBoardRow("Deska1", Board1, typeCall, 6);
        lines->OpenComLines();
        lines->OpenBoards();
        QVERIFY(pumpUntil([&] { return board(Board1).queueIdle(); }));

        // The bytes arrive in two pieces split inside a CR LF.
        const qsizetype split = bytes.indexOf("\r\n") + 1;
        QVERIFY(sim().sendBytes(Board1, bytes.left(split)));
        // Five ticks read the first piece; the line is not complete yet, so nothing may be
        // registered from it.
        for (int i = 0; i < 5; ++i)
            lines->InputTick();
        // The buffer stays capped even when the overlong row has sent 3000 bytes with no line end.
        QVERIFY(board(Board1).UsbRxBuffer.size() <= 2048);
        QVERIFY(sim().sendBytes(Board1, bytes.mid(split)));
        const QString table = typeCall == 0 ? "Volani" : "Services";
        QVERIFY(pumpUntil(
            [&] { return fixture->scalar("SELECT count(*) FROM " + table).toInt() > 0; }));
        // Extra ticks after the first registration show that the same bytes produce no second row.
        for (int i = 0; i < 5; ++i)
            lines->InputTick();
        QCOMPARE(fixture->scalar("SELECT count(*) FROM " + table).toInt(), 1);
        QCOMPARE(fixture->scalar("SELECT IdModem FROM " + table).toInt(), idModem);
        // Emergency calls keep their text in PrijatyKod, service calls in Poznamka.
        QCOMPARE(fixture
                     ->scalar(QStringLiteral("SELECT %1 FROM %2")
                                  .arg(typeCall == 0 ? "PrijatyKod" : "Poznamka", table))
                     .toString(),
                 expectedText);
        // After registration the buffer is empty and LastClip is cleared, so a later ID line is
        // not paired with this caller.
        QVERIFY(board(Board1).UsbRxBuffer.isEmpty());
        QCOMPARE(board(Board1).LastClip, QString());
        // Only the overlong row exceeds 2048 bytes, and its drop is logged exactly once.
        if (bytes.size() > 2048)
            QVERIFY(events.filter("without a line end dropped").size() == 1);
    }

    // The board goes silent after setup: no keep-alive at 110 s, an AT at 121 s, still up at 201
    // s, down at 211 s, and up again on the next answer.
    void boardSupervisionAndKeepAlive()
    {
        QVERIFY(sim().addBoard(Board1));
        addBoardRow("Deska1", Board1, 0, 6);
        lines->OpenComLines();
        lines->OpenBoards();
        QVERIFY(pumpUntil([&] { return board(Board1).queueIdle(); }));
        QCoreApplication::processEvents();
        QCOMPARE(board(Board1).LineState, 0);
        // Cleared so the keep-alive AT is the only logged command afterwards.
        sim().clearCommandLog(Board1);
        QVERIFY(sim().setAnswer(Board1, BoardAnswer::Silent));

        advance(110);
        lines->QueryTick();
        QVERIFY(sim().commandLog(Board1).isEmpty());
        advance(11); // 121 s of silence: keep-alive
        lines->QueryTick();
        QVERIFY(pumpUntil([&] { return sim().commandLog(Board1) == QStringList({"AT"}); }));

        advance(80); // 201 s
        lines->SupervisionTick();
        QCoreApplication::processEvents();
        QCOMPARE(board(Board1).LineState, 0);
        advance(10); // 211 s
        lines->SupervisionTick();
        QCoreApplication::processEvents();
        QCOMPARE(board(Board1).LineState, 1);

        // A later answer brings it back.
        QVERIFY(sim().sendLine(Board1, "OK"));
        QVERIFY(pumpUntil([&] { return board(Board1).LineState == 0; }));
    }

    // A partial line is buffered when the board is unplugged: the line goes down, and after
    // replugging the keep-alive at 121 s reopens it without registering a call from the partial
    // line.
    void boardThatDisappearsMidLineRecovers()
    {
        QVERIFY(sim().addBoard(Board1));
        addBoardRow("Deska1", Board1, 0, 6);
        lines->OpenComLines();
        lines->OpenBoards();
        QVERIFY(pumpUntil([&] { return board(Board1).queueIdle(); }));
        QVERIFY(sim().sendBytes(Board1, "CLIP 1234"));
        QVERIFY(pumpUntil([&] { return board(Board1).UsbRxBuffer == "CLIP 1234"; }));
        QVERIFY(sim().unplug(Board1));
        QVERIFY(pumpUntil([&] { return board(Board1).LineState == 1; }));
        QVERIFY(!board(Board1).UsbLinkOk);

        QVERIFY(sim().plug(Board1));
        advance(121);
        lines->QueryTick(); // keep-alive re-opens the board that is not responding
        QVERIFY(sim().isOpen(Board1));
        QVERIFY(pumpUntil([&] { return board(Board1).LineState == 0; }));
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Volani").toInt(), 0);
    }

    // The pseudo-terminal never answers the initial AT&F: the line is still up 10 s later, down at
    // 20 s, and its command queue is reset to -1.
    void serialLineWithoutAnswerStopsResponding()
    {
        PseudoTerminal modem;
        QVERIFY(modem.isOpen());
        addComRow("GSM1", 5, 30, modem.slavePath());
        lines->OpenComLines();
        TModemInfo& line = *lines->lines().FindLineByPort(5);
        QVERIFY(line.Port->isOpen());
        QByteArray written;
        // readAvailable returns only new bytes, so += accumulates output across QTRY retries.
        QTRY_VERIFY((written += modem.readAvailable()).contains("AT&F\r\n"));
        QCoreApplication::processEvents();
        QCOMPARE(line.LineState, 0);

        advance(10);
        lines->SupervisionTick();
        QCoreApplication::processEvents();
        QCOMPARE(line.LineState, 0);
        advance(10); // 20 s after the unanswered command
        lines->SupervisionTick();
        QCoreApplication::processEvents();
        QCOMPARE(line.LineState, 1);
        QCOMPARE(line.CommandIndex, -1);
    }

    // With IntervalSms 45 and a tick every 10 s, the first query comes at 20 s; 20 + 45 = 65, so
    // the next is at 70, then 70 + 45 = 115 gives 120.
    void smsQueryPeriodFollowsIntervalSms()
    {
        PseudoTerminal modem;
        addComRow("GSM1", 6, 45, modem.slavePath());
        lines->OpenComLines();
        TModemInfo& line = *lines->lines().FindLineByPort(6);
        QCoreApplication::processEvents();
        QList<int> querySeconds;
        for (int tick = 1; tick <= 12; ++tick) {
            advance(10);
            // Counts the queued query-and-answer pair by value; a higher count after QueryTick
            // means a query was added on this tick.
            const qsizetype before = line.Commands.count({"AT+CMGL=4", "OK\r"});
            lines->QueryTick();
            if (line.Commands.count({"AT+CMGL=4", "OK\r"}) > before)
                querySeconds << tick * 10;
        }
        QCOMPARE(querySeconds, QList<int>({20, 70, 120}));
    }

    // A row whose device path does not exist: opening fails with one error box, and the line is
    // marked down and inactive.
    void serialPortThatCannotOpen()
    {
        addComRow("GSM9", 9, 30, "/dev/movexa-no-such-port");
        QSignalSpy errors(lines.get(), &ReceivingLines::errorBoxRequested);
        lines->OpenComLines();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Port Com9 nelze otevřít!"));
        QCoreApplication::processEvents();
        QCOMPARE(lines->lines().FindLineByPort(9)->LineState, 1);
        QVERIFY(!lines->lines().FindLineByPort(9)->Active);
    }
};

// QTEST_GUILESS_MAIN, because these tests need no widgets.
QTEST_GUILESS_MAIN(TestLines)
#include "tst_lines.moc"
