// The device link against the board simulator: the search, the line set-up, the send and
// receive primitives, a board held by another program and a board that goes away.

#include "FT232.h"
#include "ParvelLink.h"
#include "fixture_ParvelDesk.h"

#include <QtTest>

// Checks ParvelLink against the simulated FTDI bus, one behaviour per test. FindDevices fills
// FtdiCount and the Serials slots, OpenLink or the desk's open helper opens one board and sets its
// lines, SendText and ReceiveText move bytes, and DrainReceiveQueue empties both receive buffers.
// Each test lays out its ParvelDesk or SimBus before it makes the link, so each search sees a bus
// the test has just built. Changes that show up only later are polled through waitFor, and where
// the link notices a change only while reading, the poll itself calls ReceiveText.
class TestParvelLink : public QObject
{
    Q_OBJECT

private slots:
    void searchListsOnlyHalvoxDevices()
    {
        ParvelDesk desk;
        ParvelLink link;
        link.FindDevices();
        QCOMPARE(link.FtdiCount, 4); // every FTDI device counts
        // Serials always has SerialSlots entries whatever the device count; the first four are the
        // odd serial, both boards, and then an empty string.
        QCOMPARE(link.Serials.size(), ParvelLink::SerialSlots);
        QCOMPARE(link.Serials.mid(0, 4), (QStringList{ParvelDesk::OddSerial, ParvelDesk::Board1,
                                                      ParvelDesk::Board2, QString()}));
        QCOMPARE(link.CountBoards(), 2); // "Halvox" without "HLV" is no board
    }

    void searchWithoutBoards()
    {
        SimBus bus;
        // A lone device whose description is not a board's still counts in FtdiCount but gives no
        // board.
        QVERIFY(bus.simulator().addDevice(ParvelDesk::OtherSerial, ParvelDesk::OtherDescription));
        ParvelLink link;
        link.FindDevices();
        QCOMPARE(link.FtdiCount, 1);
        QCOMPARE(link.CountBoards(), 0);
    }

    void searchWithoutSimulatorListsNothing()
    {
        SimBus bus;
        // With the simulator closed, the search finds no device at all, and both counts stay at
        // zero.
        bus.simulator().close();
        ParvelLink link;
        link.FindDevices();
        QCOMPARE(link.FtdiCount, 0);
        QCOMPARE(link.CountBoards(), 0);
    }

    void openSetsTheLines()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, ParvelDesk::Board2));
        QVERIFY(link.isOpen());
        QCOMPARE(link.chosenSerial(), ParvelDesk::Board2);
        const BoardLines lines = desk.simulator().lines(ParvelDesk::Board2);
        // Opening sets DTR, clears RTS and uses 9600 baud, and only the chosen board is opened:
        // Board1 stays closed.
        QVERIFY(lines.open);
        QVERIFY(lines.dtr);
        QVERIFY(!lines.rts);
        QCOMPARE(lines.baudRate, quint32(9600));
        QVERIFY(!desk.simulator().isOpen(ParvelDesk::Board1));
    }

    void openingAgainClosesTheFirstLink()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, ParvelDesk::Board1));
        QVERIFY(desk.open(link, ParvelDesk::Board2));
        // The first board may be seen closed only a little later, so it is polled rather than
        // checked at once.
        QVERIFY(waitFor([&] { return !desk.simulator().isOpen(ParvelDesk::Board1); }));
        QVERIFY(desk.simulator().isOpen(ParvelDesk::Board2));
    }

    void boardHeldByAnotherProgram()
    {
        ParvelDesk desk;
        TFT232 dispatcher(ParvelDesk::Board1); // the dispatcher has the board
        ParvelLink link;
        link.FindDevices();
        // After the search, slot 1 holds Board1, as the slot order in the first test shows, so
        // this picks HLV0001. That board is held by the TFT232 instance above, so OpenLink reports
        // InUse and leaves the link closed.
        link.SelIndex = 1;
        QString message;
        QCOMPARE(link.OpenLink(&message), ParvelLink::OpenFailure::InUse);
        QVERIFY(!link.isOpen());
        QVERIFY2(message.startsWith(QStringLiteral("USB device HLV0001 not connected - it is in "
                                                   "use by another program")),
                 qPrintable(message));
    }

    void boardGoneBeforeOpening()
    {
        ParvelDesk desk;
        ParvelLink link;
        link.FindDevices();
        link.SelIndex = 1;
        // The board goes away between the search and the open, so the selected slot names a device
        // no longer on the bus, and the message has no in-use suffix.
        QVERIFY(desk.simulator().unplug(ParvelDesk::Board1));
        QString message;
        QCOMPARE(link.OpenLink(&message), ParvelLink::OpenFailure::NotConnected);
        QCOMPARE(message, QStringLiteral("USB device HLV0001 not connected"));
    }

    void sendAndReceive()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, ParvelDesk::Board1));
        QVERIFY(!link.SendText({})); // nothing to write
        QVERIFY(link.SendText("AT@NORM\r\n"));
        QByteArray received;
        // ReceiveText returns whatever has arrived since the last call, so pieces are gathered
        // until the line ends; the board logs the command without its CR LF.
        QVERIFY(waitFor([&] {
            received += link.ReceiveText();
            return received.endsWith('\n');
        }));
        QCOMPARE(received, QByteArray("OK\r\n"));
        QCOMPARE(desk.simulator().commandLog(ParvelDesk::Board1), QStringList{"AT@NORM"});
    }

    void drainLeavesNothing()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, ParvelDesk::Board1));
        QVERIFY(desk.simulator().sendBytes(ParvelDesk::Board1, QByteArray(10000, 'x')));
        // All 10000 bytes must be queued in the device before reading, so the per-poll limit is
        // really reached.
        QVERIFY(waitFor([&] { return link.Device->queueStatus() == 10000; }));
        link.RxBuffer = "left";
        QCOMPARE(link.ReceiveText().size(), ParvelLink::MaxReceiveChunk); // bounded per poll
        // DrainReceiveQueue discards both the partial text kept in RxBuffer and everything still
        // waiting in the device.
        link.DrainReceiveQueue();
        QCOMPARE(link.RxBuffer, QByteArray());
        QCOMPARE(link.Device->queueStatus(), 0);
    }

    void unpluggedBoardIsReopenedWhenBack()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, ParvelDesk::Board1));
        QVERIFY(desk.simulator().unplug(ParvelDesk::Board1));
        // The loss is noticed only while reading, so ReceiveText is called on every poll; once the
        // link is lost, SendText refuses.
        QVERIFY(waitFor([&] {
            link.ReceiveText();
            return link.linkLost();
        }));
        QVERIFY(!link.SendText("AT\r\n"));
        QVERIFY(desk.simulator().plug(ParvelDesk::Board1));
        // Polling ReceiveText again is what brings the link back once the board returns, and the
        // reopened line gets the same DTR, RTS and baud set-up as a first open.
        QVERIFY(waitFor([&] {
            link.ReceiveText();
            return !link.linkLost();
        }));
        QVERIFY(desk.simulator().isOpen(ParvelDesk::Board1));
        const BoardLines lines = desk.simulator().lines(ParvelDesk::Board1);
        QVERIFY(lines.dtr && !lines.rts);
        QCOMPARE(lines.baudRate, quint32(9600));
        QVERIFY(link.SendText("AT\r\n"));
    }
};

QTEST_MAIN(TestParvelLink)
#include "tst_parvellink.moc"
