// The firmware transfer against the board simulator's loader: a whole image, each ending with
// its texts and log, a block asked for again, an early finish and a missing last "K".

#include "FirmwareTransfer.h"
#include "HexToBlocks.h"
#include "ParvelLink.h"
#include "fixture_ParvelDesk.h"

#include <QTemporaryDir>
#include <QtTest>

using Ending = FirmwareTransfer::Ending;

namespace {

// Every test opens the simulator's first board, so the simulator's per-board block lists, logs and
// scripts are all read back under this name.
const QString Board = ParvelDesk::Board1;

// Reads the edge.hex fixture and cuts it into the board's blocks. A file that cannot be opened
// gives an empty list, which completeTransfer catches through its count of 8.
QList<QByteArray> edgeBlocks()
{
    QFile file(QStringLiteral(PARVEL_HEX_FIXTURES "/edge.hex"));
    return file.open(QIODevice::ReadOnly) ? FirmwareImage::HexToBlocks(file.readAll())
                                          : QList<QByteArray>{};
}

// Ticks as the 5 ms timer does (without the wait between ticks) until the transfer ends.
Ending runTransfer(FirmwareTransfer& transfer)
{
    // None means the transfer is still running. The loop keeps the last value tick returned, so
    // the caller gets the ending that stopped it, within 60 s.
    Ending ending = Ending::None;
    waitFor(
        [&] {
            ending = transfer.tick();
            QThread::usleep(300); // the board answers on its own thread
            return ending != Ending::None;
        },
        60000);
    return ending;
}

// Splits the transfer log on CR LF and drops empty lines. A log that cannot be opened reads as no
// lines.
QStringList logLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

class TestFirmwareTransfer : public QObject
{
    Q_OBJECT

private:
    // One folder lives as long as the test object, so every test writes its log to the same file
    // and reads it back right after its own transfer.
    QTemporaryDir m_folder;
    QString logPath() const { return m_folder.filePath(FirmwareLog::FileName); }

private slots:
    void completeTransfer()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        const QList<QByteArray> blocks = edgeBlocks();
        QCOMPARE(blocks.size(), 8);
        FirmwareTransfer transfer(link);
        QVERIFY(transfer.start(blocks, logPath()));
        QCOMPARE(runTransfer(transfer), Ending::Success);
        // The loader must hold exactly the fixture's blocks, and AT@# must be the only text
        // command the board saw.
        QCOMPARE(desk.simulator().loaderBlocks(Board), blocks);
        QCOMPARE(desk.simulator().commandLog(Board), QStringList{"AT@#"});
        QCOMPARE(link.BlockCount, 8);

        // The log has a rule of 24 '=' as its second line and the POSLAL<=>PRIJAL header as its
        // third. Each later line pairs what was sent with what came back, with one K answer for
        // each of the 8 blocks. The rule appears again just before the last line.
        const QStringList log = logLines(logPath());
        QVERIFY(log.size() > 80);
        QCOMPARE(log[1], QString(24, u'='));
        QCOMPARE(log[2], QStringLiteral("POSLAL<=>PRIJAL"));
        QVERIFY(log.contains(QStringLiteral("77<=>Y")));
        QVERIFY(log.contains(QStringLiteral("04<=>O"))); // first byte of the first block
        QCOMPARE(log.filter(QStringLiteral("<=>K")).size(), 8);
        QCOMPARE(log[log.size() - 2], QString(24, u'='));
    }

    void endings_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("ending");
        QTest::addColumn<int>("blocksTaken");
        // Each script is a loader keyword with up to two numbers, and blocksTaken counts the
        // blocks the loader stored before the transfer stopped. For example, "silent 3" stops
        // answering at the third block, so only 2 are kept, while a missing last K times out after
        // all 8 arrived.
        QTest::newRow("no Y") << "noprobe" << int(Ending::ConnectionFailure) << 0;
        QTest::newRow("board falls silent") << "silent 3" << int(Ending::TimeOut) << 2;
        QTest::newRow("E") << "err 4" << int(Ending::Error) << 3;
        QTest::newRow("O after the tenth byte") << "o 2" << int(Ending::Error) << 2;
        QTest::newRow("last K missing") << "nolastack" << int(Ending::TimeOut) << 8;
        QTest::newRow("P mid-block") << "resend 3 5" << int(Ending::Success) << 8;
        QTest::newRow("P after the tenth byte") << "resend 5 10" << int(Ending::Success) << 8;
        QTest::newRow("Z finishes early") << "finish 3" << int(Ending::Success) << 3;
    }
    void endings()
    {
        QFETCH(QString, script);
        QFETCH(int, ending);
        QFETCH(int, blocksTaken);
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        LoaderScript loader;
        const QStringList words = script.split(u' ');
        // A missing number reads as empty text and so as 0; noprobe and nolastack never use it.
        const int number = words.value(1).toInt();
        if (words[0] == QLatin1String("noprobe"))
            loader.answerProbe = false;
        else if (words[0] == QLatin1String("silent"))
            loader.silentFromBlock = number;
        else if (words[0] == QLatin1String("err"))
            loader.errorAtBlock = number;
        else if (words[0] == QLatin1String("o"))
            loader.oAfterBlock = number;
        else if (words[0] == QLatin1String("nolastack"))
            loader.ackEndBlock = false;
        else if (words[0] == QLatin1String("finish"))
            loader.finishAfterBlock = number;
        else if (words[0] == QLatin1String("resend")) {
            loader.resendBlock = number;
            loader.resendByte = words.value(2).toInt();
        }
        QVERIFY(desk.simulator().setLoaderScript(Board, loader));
        const QList<QByteArray> blocks = edgeBlocks();
        FirmwareTransfer transfer(link);
        QVERIFY(transfer.start(blocks, logPath()));
        QCOMPARE(int(runTransfer(transfer)), ending);
        QVERIFY(!transfer.isRunning());
        const QList<QByteArray> taken = desk.simulator().loaderBlocks(Board);
        QCOMPARE(taken.size(), blocksTaken);
        // The stored blocks must be exactly the first blocksTaken of the image. A resent block is
        // stored once, and an early finish keeps only the blocks before the board's Z.
        QCOMPARE(taken, blocks.mid(0, blocksTaken)); // in order, none missing, none twice
        if (ending == int(Ending::ConnectionFailure))
            QCOMPARE(transfer.probes(), 0); // counted 101, then reset with the ending
        if (ending == int(Ending::TimeOut))
            QCOMPARE(transfer.retries(), FirmwareTransfer::MaxRetries + 1);
        const QStringList log = logLines(logPath());
        // Every ending, failed ones included, closes the log with the rule just before its last
        // line.
        QCOMPARE(log[log.size() - 2], QString(24, u'='));
    }

    void texts_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::newRow("success") << int(Ending::Success) << "Finish"
                                 << "Download firmware to Halvox is successfully complete";
        QTest::newRow("connection") << int(Ending::ConnectionFailure) << "Error conection"
                                    << "Ondrix you must disconned USB and power adapter up to 1 "
                                       "min\r\nnext, plug in power adapter, connect USB and try "
                                       "again";
        QTest::newRow("time-out") << int(Ending::TimeOut) << "ERROR/TIME"
                                  << "Error TIMEOUT";
        QTest::newRow("error") << int(Ending::Error) << "ERROR"
                               << "Error";
    }
    void texts()
    {
        QFETCH(int, ending);
        QFETCH(QString, label);
        QFETCH(QString, message);
        // labelText and message are compared letter for letter with the rows above, so any change
        // to these texts must be made in both places.
        QCOMPARE(FirmwareTransfer::labelText(Ending(ending)), label);
        QCOMPARE(FirmwareTransfer::message(Ending(ending)), message);
    }

    void boardUnpluggedMidTransfer()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        FirmwareTransfer transfer(link);
        QVERIFY(transfer.start(edgeBlocks(), logPath()));
        // Ticks until the fourth block is under way, so the board vanishes with blocks still left
        // to send.
        QVERIFY(waitFor([&] {
            transfer.tick();
            QThread::usleep(300);
            return transfer.blockIndex() >= 3;
        }));
        QVERIFY(desk.simulator().unplug(Board));
        // A board that disappears mid-image gives the same ending as a board that falls silent.
        QCOMPARE(runTransfer(transfer), Ending::TimeOut);
    }
};

QTEST_MAIN(TestFirmwareTransfer)
#include "tst_firmwaretransfer.moc"
