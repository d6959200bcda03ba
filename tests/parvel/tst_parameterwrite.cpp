// The parameter write and "Default setting" dialogues against the board simulator.

#include "ParameterTable.h"
#include "ParameterWrite.h"
#include "ParvelLink.h"
#include "fixture_ParvelDesk.h"

#include <QtTest>

using ParameterTable::Choice;

namespace {

const QString Board = ParvelDesk::Board1;

// Ticks the dialogue as the window's timer does until it ends.
ParameterWrite::Outcome runToEnd(ParameterWrite& write)
{
    // poll is called until it reports finished, and the outcome of that last call is returned. In
    // these tests an empty message means the board took everything.
    ParameterWrite::Outcome outcome;
    waitFor([&] {
        outcome = write.poll();
        return outcome.finished;
    });
    return outcome;
}

// The commands of a complete write of the "Default setting" texts, as the board logs them.
const QStringList DefaultWrite = {"AT@NORM",  "AT@P013",  "AT@P024",  "AT@P031",  "AT@P042",
                                  "AT@P051",  "AT@P065",  "AT@P075",  "AT@P085",  "AT@P091",
                                  "AT@P105",  "AT@P115",  "AT@P1224", "AT@P1311", "AT@P142",
                                  "AT@P1524", "AT@P1666", "AT@MOD1",  "AT@TYPE1", "AT@TYPG1"};

} // namespace

class TestParameterWrite : public QObject
{
    Q_OBJECT

private slots:
    void commandsOfEveryStep()
    {
        const Choice choice = Choice::defaults();
        QStringList commands;
        // Steps 0 to LastStep each give one command ending in CR LF, 20 in all, in the order of
        // DefaultWrite. Step 20 lies past the last and gives an empty command.
        for (int step = 0; step <= ParameterTable::LastStep; ++step) {
            const QByteArray command = ParameterTable::commandForStep(step, choice);
            QVERIFY(command.endsWith("\r\n"));
            commands << QString::fromLatin1(command.chopped(2));
        }
        QCOMPARE(commands, DefaultWrite);
        QCOMPARE(ParameterTable::commandForStep(20, choice), QByteArray());
    }

    void listsAsTheWindowOffersThem_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        // Each row gives a parameter's number, its list size, its first and last items, a text as
        // the window shows it and what sentValue makes of it. The sent value is the item's place
        // counted from 1: for No. 5, 600 is the last of 6 items and gives 6.
        QTest::newRow("1 on hook") << 1 << 9 << "0.3"
                                   << "3.0"
                                   << "1.0"
                                   << "3";
        QTest::newRow("2 no ring") << 2 << 9 << "2.5"
                                   << "22.5"
                                   << "10.0"
                                   << "4";
        // The text must equal an item exactly. "10" is not "10.0", so no place is found and 0 is
        // sent.
        QTest::newRow("2 text 10 is no item") << 2 << 9 << "2.5"
                                              << "22.5"
                                              << "10"
                                              << "0";
        QTest::newRow("5 flash") << 5 << 6 << "100"
                                 << "600"
                                 << "600"
                                 << "6";
        QTest::newRow("6 dtmf") << 6 << 10 << "60"
                                << "150"
                                << "150"
                                << "10";
        QTest::newRow("8 pause") << 8 << 10 << "600"
                                 << "1500"
                                 << "1000"
                                 << "5";
        QTest::newRow("12 seizure") << 12 << 59 << "20"
                                    << "600"
                                    << "250"
                                    << "24";
        // Nos. 13 and 15 send the place as two digits, so the first item gives 01, and 1.3, the
        // fourth item of No. 15, gives 04.
        QTest::newRow("13 mark first") << 13 << 59 << "20"
                                       << "600"
                                       << "20"
                                       << "01";
        QTest::newRow("14 inquiries") << 14 << 9 << "2"
                                      << "10"
                                      << "3"
                                      << "2";
        QTest::newRow("15 silence") << 15 << 30 << "0.3"
                                    << "10.0"
                                    << "8.0"
                                    << "24";
        QTest::newRow("15 silence 1.3") << 15 << 30 << "0.3"
                                        << "10.0"
                                        << "1.3"
                                        << "04";
    }
    void listsAsTheWindowOffersThem()
    {
        QFETCH(int, number);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, text);
        QFETCH(QString, sent);
        // Checked before it is dereferenced, since a failed QVERIFY returns before the reads
        // below.
        const ParameterTable::ListParameter* parameter = ParameterTable::listParameter(number);
        QVERIFY(parameter);
        QCOMPARE(parameter->items.size(), count);
        QCOMPARE(parameter->items.first(), first);
        QCOMPARE(parameter->items.last(), last);
        QCOMPARE(ParameterTable::sentValue(*parameter, text), sent);
    }

    void defaultWriteReachesTheBoard()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        // the board starts from other values, so that the write is seen in what it keeps
        QVERIFY(link.SendText("AT@P0610\r\n"));
        // Waits until the board keeps 10 for P06, then clears its log so only the write's own
        // commands are compared.
        QVERIFY(waitFor([&] { return desk.simulator().parameters(Board)["P06"] == "10"; }));
        QVERIFY(desk.simulator().clearCommandLog(Board));
        ParameterWrite write(link);
        write.startWrite(Choice::defaults());
        const ParameterWrite::Outcome outcome = runToEnd(write);
        QCOMPARE(outcome.message, QString());
        // The board logs exactly the 20 default commands and keeps P06 as 5 from AT@P065,
        // replacing the 10 set above.
        QCOMPARE(desk.simulator().commandLog(Board), DefaultWrite);
        QCOMPARE(write.step(), ParameterTable::LastStep);
        QCOMPARE(desk.simulator().parameters(Board)["P06"], QStringLiteral("5"));
        QCOMPARE(link.RxBuffer, QByteArray()); // the last "OK" was awaited and taken
        // Nothing is left unread at the device either.
        QCOMPARE(link.Device->queueStatus(), 0);
    }

    void choicesAreSent()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        // Starting from the initial choice, No. 13 gets its last item, 600, which is sent as 59,
        // and No. 16 is sent without its outer spaces. The four switched-off options arrive as 0
        // in P09, MOD, TYPE and TYPG, where the default write sends 1.
        Choice choice = Choice::initial();
        choice.texts[12] = QStringLiteral("600"); // No. 13
        choice.texts[15] = QStringLiteral(" *9# ");
        choice.shorterDetection = false;
        choice.dayMode = false;
        choice.emergencyCalls = false;
        choice.acknowledge = false;
        ParameterWrite write(link);
        write.startWrite(choice);
        QCOMPARE(runToEnd(write).message, QString());
        const QMap<QString, QString> kept = desk.simulator().parameters(Board);
        QCOMPARE(kept["P13"], QStringLiteral("59"));
        QCOMPARE(kept["P16"], QStringLiteral("*9#"));
        QCOMPARE(kept["P09"], QStringLiteral("0"));
        QCOMPARE(kept["MOD"], QStringLiteral("0"));
        QCOMPARE(kept["TYPE"], QStringLiteral("0"));
        QCOMPARE(kept["TYPG"], QStringLiteral("0"));
    }

    void refusalNamesTheStep_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("commandsSent");
        // The message names the step at which the write stopped, and the board has seen every
        // command up to it. AT@NORM is step 0 after 1 command, P06 is step 6 after 7, and TYPE is
        // step 18 after 19.
        QTest::newRow("AT@NORM") << "AT@NORM"
                                 << "Error value - P00" << 1;
        QTest::newRow("sixth parameter") << "AT@P06*"
                                         << "Error value - P06" << 7;
        QTest::newRow("TYPE") << "AT@TYPE*"
                              << "Error value - P18" << 19;
        QTest::newRow("last command") << "AT@TYPG*"
                                      << "Error value - P19" << 20;
    }
    void refusalNamesTheStep()
    {
        QFETCH(QString, refused);
        QFETCH(QString, message);
        QFETCH(int, commandsSent);
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        // The simulator refuses the command matching the pattern; the trailing * lets AT@P06*
        // match AT@P065.
        QVERIFY(desk.simulator().setAnswer(Board, BoardAnswer::Error, refused));
        ParameterWrite write(link);
        write.startWrite(Choice::defaults());
        QCOMPARE(runToEnd(write).message, message);
        QCOMPARE(desk.simulator().commandLog(Board).size(), commandsSent);
        // After a refusal the dialogue is idle again, and the reply has been taken from the link's
        // buffer.
        QCOMPARE(write.state(), ParameterWrite::State::Idle);
        QCOMPARE(link.RxBuffer, QByteArray());
    }

    void silentBoardEndsInATimeOut()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        QVERIFY(desk.simulator().setAnswer(Board, BoardAnswer::Silent, QStringLiteral("AT@P04*")));
        qint64 now = 0;
        // The clock is passed in, so the time-out follows now rather than real time. now stays 0
        // until the board has gone quiet.
        ParameterWrite write(link, [&] { return now; });
        write.startWrite(Choice::defaults());
        // The fifth command is AT@P04, step 4, which the board leaves unanswered.
        QVERIFY(waitFor([&] {
            write.poll();
            return desk.simulator().commandLog(Board).size() == 5;
        }));
        // Gives any reply time to arrive, so that only the clock can finish the write.
        QTest::qWait(50);
        // One millisecond short of ReplyTimeoutMs the write keeps waiting. At exactly
        // ReplyTimeoutMs after the command it ends with a message naming P04.
        now += ParameterWrite::ReplyTimeoutMs - 1;
        QVERIFY(!write.poll().finished);
        now += 1;
        const ParameterWrite::Outcome outcome = write.poll();
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.message, QStringLiteral("No reply from Ondrix - P04"));
    }

    void strangeRepliesEndTheWrite_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // The reply is shown as ReplyFraming::printable writes it: CR LF as \r\n and other
        // non-text bytes as <FF>. 300 bytes with no line end are refused as too long. Every case
        // happens at step P00.
        QTest::newRow("other line")
            << QByteArray("RING\r\n") << "Unexpected reply from Ondrix - P00: RING\\r\\n";
        QTest::newRow("non-text bytes") << QByteArray("\xff\x01OK\r\n")
                                        << "Unexpected reply from Ondrix - P00: <FF><01>OK\\r\\n";
        QTest::newRow("no line end") << QByteArray(300, 'A') << "Reply from Ondrix too long - P00";
    }
    void strangeRepliesEndTheWrite()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        // The board is set silent, so the bytes injected next are the only reply the first step
        // reads.
        QVERIFY(desk.simulator().setAnswer(Board, BoardAnswer::Silent));
        ParameterWrite write(link);
        write.startWrite(Choice::defaults());
        QVERIFY(desk.simulator().sendBytes(Board, reply));
        QCOMPARE(runToEnd(write).message, message);
        // The strange bytes are cleared from the link's buffer when the write ends.
        QCOMPARE(link.RxBuffer, QByteArray());
    }

    void boardUnpluggedDuringTheWrite()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        // A 20 ms reply delay keeps the write running long enough to pull the board out at step 3
        // or later.
        QVERIFY(desk.simulator().setReplyDelay(Board, 20));
        ParameterWrite write(link);
        write.startWrite(Choice::defaults());
        QVERIFY(waitFor([&] {
            write.poll();
            return write.step() >= 3;
        }));
        QVERIFY(desk.simulator().unplug(Board));
        const QString message = runToEnd(write).message;
        // Only the prefix is compared, because the step reached when the board vanishes differs
        // from run to run.
        QVERIFY2(message.startsWith(QStringLiteral("USB device HLV0001 not connected - P0")),
                 qPrintable(message));
    }

    void defaultSetting_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("message");
        QTest::newRow("taken") << false << QString();
        // The refused case first runs a write that the board stops at P06, then refuses AT@DEFAULT
        // too. The expected message names P06, the step that write stopped at.
        QTest::newRow("refused after a write refused at P06") << true << "Error value - P06";
    }
    void defaultSetting()
    {
        QFETCH(bool, refuse);
        QFETCH(QString, message);
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        ParameterWrite write(link);
        if (refuse) {
            QVERIFY(desk.simulator().setAnswer(Board, BoardAnswer::Error, "AT@P06*"));
            write.startWrite(Choice::defaults());
            runToEnd(write);
            QVERIFY(desk.simulator().setAnswer(Board, BoardAnswer::Error, "AT@DEFAULT"));
        } else {
            QVERIFY(link.SendText("AT@P0610\r\n"));
            QVERIFY(waitFor([&] { return desk.simulator().parameters(Board)["P06"] == "10"; }));
        }
        QVERIFY(desk.simulator().sendBytes(Board, "stale\r\n")); // drained before the command
        // Waits until the stale line sits in the device's queue, so startDefault really has bytes
        // to drain before it sends.
        QVERIFY(waitFor([&] { return link.Device->queueStatus() > 0; }));
        write.startDefault();
        QCOMPARE(runToEnd(write).message, message);
        // Either way AT@DEFAULT is the last command the board logs; when it is taken, the board
        // keeps P06 as 5 again.
        QCOMPARE(desk.simulator().commandLog(Board).last(), QStringLiteral("AT@DEFAULT"));
        if (!refuse)
            QCOMPARE(desk.simulator().parameters(Board)["P06"], QStringLiteral("5"));
    }
};

QTEST_MAIN(TestParameterWrite)
#include "tst_parameterwrite.moc"
