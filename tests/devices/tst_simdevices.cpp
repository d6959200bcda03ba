// The USB device layer (listing, TFT232) on the simulator backend, against simulated boards.

#include "FT232.h"
#include "FTDeviceList.h"
#include "FTStatus.h"
#include "SimUsbBackend.h"
#include "fixture_simbus.h"

#include <QtTest>

namespace {

// With addDesk's order the listing reads Board1, OtherSerial, Board2.
const QString Board1 = BoardSimulator::boardSerial(1);
const QString Board2 = BoardSimulator::boardSerial(2);
const QString OtherSerial = QStringLiteral("FT7Q2X9A");
const QString OtherDescription = QStringLiteral("FT232R USB UART");

// Two boards and a device of another description, as on a service technician's desk.
void addDesk(BoardSimulator& simulator)
{
    // The insertion order here is the listing order the tests check, with the other device between
    // the two boards.
    QVERIFY(simulator.addBoard(Board1));
    QVERIFY(simulator.addDevice(OtherSerial, OtherDescription));
    QVERIFY(simulator.addBoard(Board2));
}

// A board opened as the dispatcher opens it.
std::unique_ptr<TFT232> openBoard(const QString& serial)
{
    // The bit mode, both lines low and 9600 baud are set before use, as the dispatcher does.
    auto device = std::make_unique<TFT232>(serial);
    device->setBitMode(0, 0);
    device->dtr(false);
    device->rts(false);
    device->setBaudRate(9600);
    return device;
}

// Sends one command with CR LF and returns the reply up to the first CR LF; a failed write returns
// "write failed" so the comparison fails at once.
QByteArray command(TFT232& device, const QByteArray& text)
{
    if (!writeBytes(device, text + "\r\n"))
        return "write failed";
    return readUntil(device, "\r\n");
}

} // namespace

class TestSimDevices : public QObject
{
    Q_OBJECT

private slots:
    // Several tests install a reporter that captures a local list by reference; resetting it after
    // each test keeps later listing errors from reaching a list that no longer exists.
    void cleanup() { SetFTListingErrorReporter({}); }

    void listingShowsEveryDevice()
    {
        SimBus bus;
        addDesk(bus.simulator());
        int status = -1;
        // The count reports its status through the optional pointer; status starts at -1 so an
        // untouched value would fail.
        QCOMPARE(GetFTDeviceCount(&status), 3);
        QCOMPARE(status, FTStatus::Ok);
        const QStringList serials = {Board1, OtherSerial, Board2};
        const QStringList descriptions = {QStringLiteral("Halvox"), OtherDescription,
                                          QStringLiteral("Halvox")};
        for (int index = 0; index < 3; ++index) {
            QCOMPARE(GetFTDeviceSerialNo(index, &status), serials[index]);
            QCOMPARE(status, FTStatus::Ok);
            QCOMPARE(GetFTDeviceDescription(index, &status), descriptions[index]);
            QCOMPARE(status, FTStatus::Ok);
        }
    }

    void listingBeyondTheLastDeviceFails()
    {
        SimBus bus;
        addDesk(bus.simulator());
        QStringList reported;
        SetFTListingErrorReporter([&](const QString& text) { reported << text; });
        int status = -1;
        // Index 3 is one past the last device and -1 is below the first; both return an empty
        // string, set DeviceNotFound and pass one text per failing call to the reporter.
        QCOMPARE(GetFTDeviceSerialNo(3, &status), QString());
        QCOMPARE(status, FTStatus::DeviceNotFound);
        QCOMPARE(GetFTDeviceDescription(-1, &status), QString());
        QCOMPARE(reported,
                 QStringList({QStringLiteral("GetFTDeviceSerialNo - Device Not Found...."),
                              QStringLiteral("GetFTDeviceDescription - Device Not Found....")}));
    }

    void listingWithoutSimulatorFails()
    {
        // A backend aimed at a name nobody serves acts like a bus with no driver: count 0, status
        // IoError and one reported text.
        auto previous =
            UsbBackend::install(std::make_unique<SimUsbBackend>(uniqueSocketName("nobody")));
        QStringList reported;
        SetFTListingErrorReporter([&](const QString& text) { reported << text; });
        int status = -1;
        QCOMPARE(GetFTDeviceCount(&status), 0);
        QCOMPARE(status, FTStatus::IoError);
        QCOMPARE(reported, QStringList{QStringLiteral("GetFTDeviceCount - General IO Error...")});
        UsbBackend::install(std::move(previous));
    }

    // Serials and descriptions longer than the listing buffer come back cut to 49 characters, e.g.
    // 60 S characters become 49.
    void listingTextsFitTheDriverBuffer()
    {
        SimBus bus;
        const QString longSerial(60, u'S');
        QVERIFY(bus.simulator().addDevice(longSerial, QString(70, u'D')));
        QCOMPARE(GetFTDeviceSerialNo(0), QString(49, u'S'));
        QCOMPARE(GetFTDeviceDescription(0), QString(49, u'D'));
    }

    // Statuses 1 to 6 map to texts made of the function name and a fixed phrase; 0 and 7 give an
    // empty string, so only those known errors are reported.
    void listingErrorTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("ok") << 0 << QString();
        QTest::newRow("1") << 1 << QStringLiteral("GetFTDeviceCount - Invalid Handle...");
        QTest::newRow("2") << 2 << QStringLiteral("GetFTDeviceCount - Device Not Found....");
        QTest::newRow("3") << 3 << QStringLiteral("GetFTDeviceCount - Device Not Opened...");
        QTest::newRow("4") << 4 << QStringLiteral("GetFTDeviceCount - General IO Error...");
        QTest::newRow("5") << 5 << QStringLiteral("GetFTDeviceCount - Insufficient Resources...");
        QTest::newRow("6") << 6 << QStringLiteral("GetFTDeviceCount - Invalid Parameter ...");
        QTest::newRow("7") << 7 << QString();
    }
    void listingErrorTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QCOMPARE(FTListingErrorText(QStringLiteral("GetFTDeviceCount"), status), text);
    }

    // MOVEXA_USB picks the backend, in any letter case, and MOVEXA_USB_SIM names the simulator
    // socket. An explicit "system" wins over a set name, a name alone selects the simulator, and
    // "sim" without a name falls back to movexa-boardsim. Empty values count as unset.
    void backendFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("choice");
        QTest::addColumn<QByteArray>("simName");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("serverName");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << "system" << QString();
        QTest::newRow("simulator named") << QByteArray() << QByteArray("bus7") << "sim"
                                         << "bus7";
        QTest::newRow("system chosen")
            << QByteArray("system") << QByteArray("bus7") << "system" << QString();
        QTest::newRow("sim, default name") << QByteArray("sim") << QByteArray() << "sim"
                                           << "movexa-boardsim";
        QTest::newRow("any case") << QByteArray("SIM") << QByteArray("bus8") << "sim"
                                  << "bus8";
    }
    void backendFromEnvironment()
    {
        QFETCH(QByteArray, choice);
        QFETCH(QByteArray, simName);
        QFETCH(QString, backend);
        QFETCH(QString, serverName);
        qputenv("MOVEXA_USB", choice);
        qputenv("MOVEXA_USB_SIM", simName);
        // Both variables are removed right after reading, before any comparison can end the test,
        // so they never leak into later tests.
        const auto made = UsbBackend::fromEnvironment();
        qunsetenv("MOVEXA_USB");
        qunsetenv("MOVEXA_USB_SIM");
        QCOMPARE(made->name(), backend);
        // Only the simulator backend has a server name to check; for the system backend serverName
        // is empty and unused.
        if (auto* sim = dynamic_cast<SimUsbBackend*>(made.get()))
            QCOMPARE(sim->serverName(), serverName);
    }

    void openBySerial()
    {
        SimBus bus;
        addDesk(bus.simulator());
        {
            // Constructing a TFT232 opens the board by serial; the simulator sees only Board2
            // held.
            TFT232 device(Board2);
            QCOMPARE(device.serial(), Board2);
            QCOMPARE(device.status(), FTStatus::Ok);
            QVERIFY(bus.simulator().isOpen(Board2));
            QVERIFY(!bus.simulator().isOpen(Board1));
        }
        // The destructor closes the board, and the simulator learns of it asynchronously, hence
        // the polled check.
        QTRY_VERIFY(!bus.simulator().isOpen(Board2));
        TFT232 again(Board2); // closed devices can be opened anew
        QVERIFY(bus.simulator().isOpen(Board2));
    }

    // Texts chooses the message language: Dispatcher gives Czech, SetupTool English. The same
    // message is used for an unknown serial, a board another handle holds, and an empty serial,
    // which leaves two spaces between the words.
    void openFailureTexts_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("texts");
        QTest::addColumn<QString>("message");
        QTest::newRow("dispatcher") << QStringLiteral("HLV0009") << int(TFT232::Texts::Dispatcher)
                                    << QStringLiteral("Zařízení HLV0009 nelze otevřít");
        QTest::newRow("setup tool") << QStringLiteral("HLV0009") << int(TFT232::Texts::SetupTool)
                                    << QStringLiteral("Device HLV0009 can not open");
        QTest::newRow("already open") << Board1 << int(TFT232::Texts::Dispatcher)
                                      << QStringLiteral("Zařízení HLV0001 nelze otevřít");
        QTest::newRow("empty serial")
            << QString() << int(TFT232::Texts::SetupTool) << QStringLiteral("Device  can not open");
    }
    void openFailureTexts()
    {
        QFETCH(QString, serial);
        QFETCH(int, texts);
        QFETCH(QString, message);
        SimBus bus;
        addDesk(bus.simulator());
        // holder keeps Board1 open, so the "already open" row fails even though the serial exists.
        TFT232 holder(Board1); // the dispatcher and the setup tool never share a board
        try {
            TFT232 device(serial, TFT232::Texts(texts));
            QFAIL("opened");
        } catch (const TFT232Exception& error) {
            QCOMPARE(error.message(), message);
            // what() returns the same message encoded as UTF-8, so the Czech characters survive.
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    // Each command is answered with RESET, OK, the mode followed by OK, or ERR. AT@TIME06 passes
    // while AT@TIME6 is refused, and ATDE is accepted even without a number.
    void commandReplies_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("reset") << QByteArray("AT@RESET") << QByteArray("RESET\r\n");
        QTest::newRow("auto") << QByteArray("AT@AUTO") << QByteArray("OK\r\n");
        QTest::newRow("type 0") << QByteArray("AT@TYPE0") << QByteArray("OK\r\n");
        QTest::newRow("type 1") << QByteArray("AT@TYPE1") << QByteArray("OK\r\n");
        QTest::newRow("time") << QByteArray("AT@TIME06") << QByteArray("OK\r\n");
        QTest::newRow("mode query") << QByteArray("AT@MOD?") << QByteArray("1OK\r\n");
        QTest::newRow("night") << QByteArray("AT@MOD0") << QByteArray("OK\r\n");
        QTest::newRow("keep-alive") << QByteArray("AT") << QByteArray("OK\r\n");
        QTest::newRow("option GLW") << QByteArray("AT@GLW1") << QByteArray("OK\r\n");
        QTest::newRow("option TYPG") << QByteArray("AT@TYPG0") << QByteArray("OK\r\n");
        QTest::newRow("call-back norm") << QByteArray("AT@NORM") << QByteArray("OK\r\n");
        QTest::newRow("call-back answer") << QByteArray("ATA") << QByteArray("OK\r\n");
        QTest::newRow("call-back dial") << QByteArray("ATDE00420604123456") << QByteArray("OK\r\n");
        QTest::newRow("dial no number") << QByteArray("ATDE") << QByteArray("OK\r\n");
        QTest::newRow("default") << QByteArray("AT@DEFAULT") << QByteArray("OK\r\n");
        QTest::newRow("parameter") << QByteArray("AT@P013") << QByteArray("OK\r\n");
        QTest::newRow("two-digit parameter") << QByteArray("AT@P1259") << QByteArray("OK\r\n");
        QTest::newRow("bad time") << QByteArray("AT@TIME6") << QByteArray("ERR\r\n");
        QTest::newRow("unknown") << QByteArray("AT@XYZ") << QByteArray("ERR\r\n");
    }
    void commandReplies()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board1);
        QCOMPARE(::command(*device, command), reply);
        // Every command, accepted or refused, is logged once, without its CR LF.
        QCOMPARE(bus.simulator().commandLog(Board1), QStringList{QString::fromLatin1(command)});
    }

    void modeQueryReportsTheBoardsMode()
    {
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board1);
        // setBoardMode changes the mode from outside; AT@MOD1 then changes it through the wire,
        // and boardMode reads the result back directly.
        QVERIFY(bus.simulator().setBoardMode(Board1, 0));
        QCOMPARE(command(*device, "AT@MOD?"), QByteArray("0OK\r\n"));
        QCOMPARE(command(*device, "AT@MOD1"), QByteArray("OK\r\n"));
        QCOMPARE(command(*device, "AT@MOD?"), QByteArray("1OK\r\n"));
        QCOMPARE(bus.simulator().boardMode(Board1), 1);
    }

    void preparationIsLoggedInOrder()
    {
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board2);
        const QList<QByteArray> commands = {"AT@RESET",  "AT@AUTO", "AT@TYPE0",
                                            "AT@TIME12", "AT@MOD?", "AT@GLW1"};
        QStringList expected;
        for (const QByteArray& text : commands) {
            // Only a non-empty reply is required here; the point is the log order, checked below
            // against the sent commands.
            QVERIFY(!command(*device, text).isEmpty());
            expected << QString::fromLatin1(text);
        }
        QCOMPARE(bus.simulator().commandLog(Board2), expected);
        // Logs are kept per board, so Board1 stays empty while Board2 is driven.
        QVERIFY(bus.simulator().commandLog(Board1).isEmpty());
        QVERIFY(bus.simulator().clearCommandLog(Board2));
        QVERIFY(bus.simulator().commandLog(Board2).isEmpty());
    }

    // The device of another description logs what it receives but never answers, so nothing waits
    // in its queue. The log is polled because no reply marks when the write arrived.
    void otherDevicesOnlyListen()
    {
        SimBus bus;
        addDesk(bus.simulator());
        TFT232 device(OtherSerial);
        QVERIFY(writeBytes(device, "AT\r\n"));
        QTRY_COMPARE(bus.simulator().commandLog(OtherSerial), QStringList{QStringLiteral("AT")});
        QCOMPARE(device.queueStatus(), 0);
    }

    void queueStatusCountsWaitingBytes()
    {
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board1);
        QCOMPARE(device->queueStatus(), 0);
        // Seven bytes go to the host; queueStatus is polled until all of them have arrived.
        QVERIFY(bus.simulator().sendBytes(Board1, "CLIP 12"));
        QTRY_COMPARE(device->queueStatus(), 7);
        char byte = 0;
        // readByte takes one byte from the queue, 7 to 6; readWaiting drains the rest, and
        // readByte then returns false on an empty queue.
        QVERIFY(device->readByte(&byte));
        QCOMPARE(byte, 'C');
        QCOMPARE(device->queueStatus(), 6);
        QCOMPARE(readWaiting(*device), QByteArray("LIP 12"));
        QCOMPARE(device->queueStatus(), 0);
        QVERIFY(!device->readByte(&byte));
    }

    void controlLinesReachTheBoard()
    {
        SimBus bus;
        addDesk(bus.simulator());
        // Opened with SetupTool texts and without openBoard, so the line states come from the
        // calls below alone.
        TFT232 device(Board1, TFT232::Texts::SetupTool);
        QVERIFY(device.setBitMode(0, 0));
        QCOMPARE(device.status(), FTStatus::Ok);
        device.dtr(false);
        device.rts(true);
        device.setBaudRate(9600);
        // The baud rate is the last setting sent, so once it arrives the line states before it
        // have too.
        QTRY_VERIFY(bus.simulator().lines(Board1).baudRate == 9600);
        BoardLines lines = bus.simulator().lines(Board1);
        QVERIFY(lines.open);
        // The board sees each line inverted: dtr(false) reads as high and rts(true) as low.
        QVERIFY(lines.dtr);
        QVERIFY(!lines.rts);
        device.rts(false); // the recorder hands the line back
        QTRY_VERIFY(bus.simulator().lines(Board1).rts);
        device.dtr(true);
        QTRY_VERIFY(!bus.simulator().lines(Board1).dtr);
    }

    void ctsBitFollowsTheBoard()
    {
        SimBus bus;
        addDesk(bus.simulator());
        TFT232 device(Board1, TFT232::Texts::SetupTool);
        bool ok = false;
        // Mask 0x10 is the bit that setCtsBit drives; it starts clear, and ctsLow reports that as
        // true. The ok flag says the status could be read.
        QCOMPARE(device.modemStatus(&ok) & 0x10, 0u);
        QVERIFY(ok);
        QVERIFY(device.ctsLow());
        QVERIFY(bus.simulator().setCtsBit(Board1, true));
        // The new bit reaches the host asynchronously, hence the polled checks.
        QTRY_VERIFY(!device.ctsLow());
        QCOMPARE(device.modemStatus() & 0x10, 0x10u);
        QVERIFY(bus.simulator().setCtsBit(Board1, false));
        QTRY_VERIFY(device.ctsLow());
    }

    void callIsReportedAsClipAndIdLines()
    {
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board2);
        // A call arrives as a CLIP line with the number and an ID line with the second argument;
        // sendLine adds CR LF to any single line.
        QVERIFY(bus.simulator().placeCall(Board2, QStringLiteral("+420604123456"),
                                          QStringLiteral("4711")));
        QCOMPARE(readUntil(*device, "ID 4711\r\n"),
                 QByteArray("CLIP +420604123456\r\nID 4711\r\n"));
        QVERIFY(bus.simulator().sendLine(Board2, QStringLiteral("ID 815")));
        QCOMPARE(readUntil(*device, "\r\n"), QByteArray("ID 815\r\n"));
    }

    void pollingNeedsNoEventLoop()
    {
        // A timer tick drains the board without returning to the event loop in between.
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board1);
        QVERIFY(bus.simulator().placeCall(Board1, QStringLiteral("1"), QStringLiteral("2")));
        QByteArray bytes;
        // Up to 5000 rounds of 1 ms, about five seconds, with no return to the event loop, so
        // readWaiting and queueStatus must fetch from the socket themselves.
        for (int round = 0; round < 5000 && !bytes.endsWith("ID 2\r\n"); ++round) {
            bytes += readWaiting(*device);
            QThread::msleep(1);
        }
        QCOMPARE(bytes, QByteArray("CLIP 1\r\nID 2\r\n"));
        bus.simulator().close();
        int queued = 0;
        for (int round = 0; round < 5000 && queued >= 0; ++round) {
            queued = device->queueStatus();
            QThread::msleep(1);
        }
        // Once the simulator closes, queueStatus reports -1, which ends the second loop.
        QCOMPARE(queued, -1);
    }

    void callWithoutHostIsNotDelivered()
    {
        SimBus bus;
        addDesk(bus.simulator());
        // placeCall fails while no host has the board open, and sendBytes fails for a serial the
        // bus does not have.
        QVERIFY(!bus.simulator().placeCall(Board1, QStringLiteral("1"), QStringLiteral("2")));
        QVERIFY(!bus.simulator().sendBytes(QStringLiteral("HLV0404"), "x"));
    }

    void delayedAnswerWaitsForItsTime()
    {
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board1);
        // A long reply delay keeps the answer pending in the simulator: one reply waits and
        // nothing has reached the host.
        QVERIFY(bus.simulator().setReplyDelay(Board1, 600000));
        QVERIFY(writeBytes(*device, "AT\r\n"));
        QTRY_COMPARE(bus.simulator().pendingReplies(Board1), 1);
        QCOMPARE(device->queueStatus(), 0);
        // Dropping the delay to 0 releases the pending reply at once, and the pending count goes
        // back to 0.
        QVERIFY(bus.simulator().setReplyDelay(Board1, 0)); // its time has come
        QCOMPARE(readUntil(*device, "\r\n"), QByteArray("OK\r\n"));
        QCOMPARE(bus.simulator().pendingReplies(Board1), 0);
    }

    void silentBoardSaysNothing()
    {
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board1);
        // A silent board still logs the command but queues no reply and ignores the command, so
        // its mode stays 1.
        QVERIFY(bus.simulator().setAnswer(Board1, BoardAnswer::Silent));
        QVERIFY(writeBytes(*device, "AT@MOD0\r\n"));
        QTRY_COMPARE(bus.simulator().commandLog(Board1).size(), 1);
        QCOMPARE(bus.simulator().pendingReplies(Board1), 0);
        QCOMPARE(device->queueStatus(), 0);
        QCOMPARE(bus.simulator().boardMode(Board1), 1); // a silent board did not take it
        QVERIFY(bus.simulator().setAnswer(Board1, BoardAnswer::Normal));
        QCOMPARE(command(*device, "AT@MOD?"), QByteArray("1OK\r\n"));
    }

    // An empty script makes every command fail; a script matches a whole command unless it ends in
    // *, which matches a prefix, and matching ignores letter case. Commands that do not match
    // answer normally.
    void errAnswers_data()
    {
        QTest::addColumn<QString>("scripted");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("every command") << QString() << QByteArray("AT") << QByteArray("ERR\r\n");
        QTest::newRow("that command")
            << "AT@MOD?" << QByteArray("AT@MOD?") << QByteArray("ERR\r\n");
        QTest::newRow("other command") << "AT@MOD?" << QByteArray("AT") << QByteArray("OK\r\n");
        QTest::newRow("prefix") << "ATDE*" << QByteArray("ATDE123") << QByteArray("ERR\r\n");
        QTest::newRow("any case") << "at@auto" << QByteArray("AT@AUTO") << QByteArray("ERR\r\n");
    }
    void errAnswers()
    {
        QFETCH(QString, scripted);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board1);
        QVERIFY(bus.simulator().setAnswer(Board1, BoardAnswer::Error, scripted));
        QCOMPARE(::command(*device, command), reply);
    }

    void bytesAreDeliveredUninterpreted_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray longRun;
        // 3000 letters cycling A to Z, with no line end anywhere.
        for (int i = 0; i < 3000; ++i)
            longRun.append(char('A' + i % 26));
        QByteArray everyValue;
        for (int value = 0; value < 256; ++value)
            everyValue.append(char(value));
        QTest::newRow("3000 bytes without line end") << longRun;
        QTest::newRow("every byte value") << everyValue;
        // 70000 zero bytes do not fit one frame, so delivery has to join several frames on the
        // host side.
        QTest::newRow("more than one frame holds") << QByteArray(70000, '\0');
        QTest::newRow("lone CR and LF") << QByteArray("\r\r\n\n\r");
    }
    void bytesAreDeliveredUninterpreted()
    {
        QFETCH(QByteArray, bytes);
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board1);
        QVERIFY(bus.simulator().sendBytes(Board1, bytes));
        // readCount waits for exactly that many bytes; an empty queue afterwards shows nothing was
        // added, split or translated.
        QCOMPARE(readCount(*device, bytes.size()), bytes);
        QCOMPARE(device->queueStatus(), 0);
    }

    void vanishedSimulatorIsAnUnpluggedDevice()
    {
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board1);
        QCOMPARE(command(*device, "AT"), QByteArray("OK\r\n"));
        // Closing the simulator drops the connection; the open handle must turn dead rather than
        // block, with queueStatus -1, every read, write and setting failing, and modemStatus
        // clearing ok.
        bus.simulator().close();
        QTRY_COMPARE(device->queueStatus(), -1);
        char byte = 0;
        QVERIFY(!device->readByte(&byte));
        QVERIFY(!device->writeByte('A'));
        QVERIFY(!device->setBitMode(0, 0));
        QVERIFY(device->status() != FTStatus::Ok);
        bool ok = true;
        device->modemStatus(&ok);
        QVERIFY(!ok);
        // Neither opening nor listing works without a simulator; the count returns 0 with IoError.
        QVERIFY_THROWS_EXCEPTION(TFT232Exception, TFT232{Board1});
        int status = -1;
        QCOMPARE(GetFTDeviceCount(&status), 0);
        QCOMPARE(status, FTStatus::IoError);

        // Listening again under the same name restores the bus for new handles only.
        QVERIFY(bus.simulator().listen(bus.name())); // the simulator comes back
        auto reopened = openBoard(Board1);
        QCOMPARE(command(*reopened, "AT"), QByteArray("OK\r\n"));
        QCOMPARE(device->queueStatus(), -1); // the old handle stays dead
    }

    void unpluggedBoardLeavesTheBus()
    {
        SimBus bus;
        addDesk(bus.simulator());
        auto device = openBoard(Board1);
        TFT232 other(Board2);
        // Unplugging removes Board1 from the bus: its handle dies, the listing drops to 2 devices
        // with OtherSerial now first, and opening Board1 throws.
        QVERIFY(bus.simulator().unplug(Board1));
        QTRY_COMPARE(device->queueStatus(), -1);
        QVERIFY(!device->writeByte('A'));
        QCOMPARE(GetFTDeviceCount(), 2);
        QCOMPARE(GetFTDeviceSerialNo(0), OtherSerial);
        QVERIFY_THROWS_EXCEPTION(TFT232Exception, TFT232{Board1});
        QCOMPARE(other.queueStatus(), 0); // the other board is not disturbed

        // plug puts the board back into the listing, and a new handle gets normal answers.
        QVERIFY(bus.simulator().plug(Board1));
        QCOMPARE(GetFTDeviceCount(), 3);
        auto back = openBoard(Board1);
        QCOMPARE(command(*back, "AT@RESET"), QByteArray("RESET\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSimDevices)
#include "tst_simdevices.moc"
