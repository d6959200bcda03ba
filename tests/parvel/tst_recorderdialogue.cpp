// The recording handshake against the board simulator: "WAIT RTS" with RTS cleared and set
// again, "ERR", and a board that does not answer.

#include "ParvelLink.h"
#include "RecorderDialogue.h"
#include "fixture_ParvelDesk.h"

#include <QtTest>

using Event = RecorderDialogue::Event;

namespace {

// Drives RecorderDialogue by hand against one simulated board, calling tick directly in place of
// its timer. request sends the record command and starts waiting, each tick reads the board and
// returns an Event once something is decided, and finish ends a recording. The board's RTS line
// and command log show each step. The tests cover a board that records, one that answers ERR, and
// one that never gives a usable answer.
const QString Board = ParvelDesk::Board1;

// Ticks as the 250 ms timer does, without the wait, until something happens or the limit.
Event tickUntilEvent(RecorderDialogue& dialogue, int maxTicks)
{
    // Each tick is followed by a 5 ms pause so the simulator's reply can arrive; after maxTicks
    // ticks with nothing decided, it returns None.
    for (int tick = 0; tick < maxTicks; ++tick) {
        const Event event = dialogue.tick();
        if (event != Event::None)
            return event;
        QTest::qWait(5);
    }
    return Event::None;
}

} // namespace

class TestRecorderDialogue : public QObject
{
    Q_OBJECT

private slots:
    void boardRecords()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        RecorderDialogue dialogue(link);
        dialogue.request();
        QVERIFY(dialogue.isWaiting());
        // request sets RTS first. Then a tick returns StartPlaying, RTS is cleared while
        // recording, and finish sets it again.
        QVERIFY(waitFor([&] { return desk.simulator().lines(Board).rts; })); // set first
        QCOMPARE(tickUntilEvent(dialogue, 40), Event::StartPlaying);
        QVERIFY(dialogue.isRecording());
        QVERIFY(waitFor([&] { return !desk.simulator().lines(Board).rts; }));
        dialogue.finish();
        QVERIFY(waitFor([&] { return desk.simulator().lines(Board).rts; }));
        QCOMPARE(desk.simulator().commandLog(Board), QStringList{"AT@OGRIE"});
        const QList<RtsChange> changes = desk.simulator().rtsChanges(Board);
        // The last two RTS changes are the clear during playing and the set after finish, in time
        // order.
        QVERIFY(changes.size() >= 3);
        QCOMPARE(changes[changes.size() - 2].set, false); // cleared while playing
        QCOMPARE(changes.last().set, true);
        QVERIFY(changes.last().atMs >= changes[changes.size() - 2].atMs);
    }

    void boardRefuses()
    {
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        QVERIFY(desk.simulator().setAnswer(Board, BoardAnswer::Error, QStringLiteral("AT@OGRIE")));
        RecorderDialogue dialogue(link);
        dialogue.request();
        QCOMPARE(tickUntilEvent(dialogue, 40), Event::RecordImpossible);
        // After ERR, the dialogue is neither waiting nor recording, and RTS is left set.
        QVERIFY(!dialogue.isWaiting() && !dialogue.isRecording());
        QVERIFY(desk.simulator().lines(Board).rts);
    }

    void silence_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("half a line") << QByteArray("WAI");
        QTest::newRow("other lines") << QByteArray("RING\r\n");
    }
    void silence()
    {
        QFETCH(QByteArray, sent);
        ParvelDesk desk;
        ParvelLink link;
        QVERIFY(desk.open(link, Board));
        QVERIFY(desk.simulator().setAnswer(Board, BoardAnswer::Silent, QStringLiteral("AT@OGRIE")));
        RecorderDialogue dialogue(link);
        dialogue.request();
        int ticks = 0;
        Event event = Event::None;
        // The loop ticks every 2 ms and sends the row's bytes on every tenth tick. A half line or
        // an unrelated line counts as silence, so NoAnswer comes on the tick after MaxSilenceTicks
        // silent ones. AT@RESET then follows the record command, and RTS is set.
        while (event == Event::None && ticks < 100) {
            if (!sent.isEmpty() && ticks % 10 == 0)
                desk.simulator().sendBytes(Board, sent);
            QTest::qWait(2);
            event = dialogue.tick();
            ++ticks;
        }
        QCOMPARE(event, Event::NoAnswer);
        QCOMPARE(ticks, RecorderDialogue::MaxSilenceTicks + 1);
        QVERIFY(waitFor([&] { return desk.simulator().commandLog(Board).size() == 2; }));
        QCOMPARE(desk.simulator().commandLog(Board).last(), QStringLiteral("AT@RESET"));
        QVERIFY(desk.simulator().lines(Board).rts);
    }
};

QTEST_MAIN(TestRecorderDialogue)
#include "tst_recorderdialogue.moc"
