// The test terminal's handling of received bytes: lines, waiting text, the 201-line rule.

#include "ReplyFraming.h"
#include "TerminalLog.h"

#include <QtTest>

// Each case builds a TerminalLog over a local byte buffer, then reads both the finished lines and
// that same buffer, so the log keeps its unfinished bytes in the buffer handed to its constructor.
class TestTerminalLog : public QObject
{
    Q_OBJECT

private slots:
    void ticks_data()
    {
        // Each row holds the chunks passed to take(), one per tick, the complete lines expected
        // afterwards, and the bytes that must still be waiting in the buffer.
        QTest::addColumn<QList<QByteArray>>("ticks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("waiting");
        QTest::newRow("one reply")
            << QList<QByteArray>{"OK\r\n"} << QStringList{"OK"} << QByteArray();
        QTest::newRow("two replies in one tick")
            << QList<QByteArray>{"OK\r\nOK\r\n"} << QStringList{"OK", "OK"} << QByteArray();
        // A line end with nothing before it is no reply: it makes no empty line and is not
        // dropped, but stays waiting.
        QTest::newRow("lone line end waits")
            << QList<QByteArray>{"\r\n"} << QStringList{} << QByteArray("\r\n");
        QTest::newRow("one character waits")
            << QList<QByteArray>{"O"} << QStringList{} << QByteArray("O");
        QTest::newRow("line over two ticks")
            << QList<QByteArray>{"WAIT ", "RTS\r\n"} << QStringList{"WAIT RTS"} << QByteArray();
        QTest::newRow("text without line end waits")
            << QList<QByteArray>{"CLIP 123"} << QStringList{} << QByteArray("CLIP 123");
        // The literal is split after \xff because a following B would otherwise continue the hex
        // escape, and the explicit length 6 keeps the bytes after the NUL; 0x00 comes out as <00>
        // while 0xFF decodes to a letter.
        QTest::newRow("control bytes in hex, 0xFF a letter")
            << QList<QByteArray>{QByteArray("A\0\xff"
                                            "B\r\n",
                                            6)}
            << QStringList{"A<00>˙B"} << QByteArray();
        // The board's Czech text in code page 1250; only control bytes stay codes.
        QTest::newRow("code page 1250 and a bell")
            << QList<QByteArray>{"Ko\xe8ka \x8a\x9e\x07\x81\r\n"} << QStringList{"Kočka Šž<07><81>"}
            << QByteArray();
        // No line end ever arrives, yet the 300 bytes come out as one line carrying OverlongMark
        // and the buffer empties.
        QTest::newRow("over-long reply without line end")
            << QList<QByteArray>{QByteArray(300, 'x')}
            << QStringList{QString(300, u'x') + TerminalLog::OverlongMark} << QByteArray();
    }
    void ticks()
    {
        QFETCH(QList<QByteArray>, ticks);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, waiting);
        QByteArray buffer;
        TerminalLog log(buffer);
        for (const QByteArray& received : ticks)
            log.take(received);
        QCOMPARE(log.lines(), lines);
        QCOMPARE(buffer, waiting);
    }

    void firstLineGoesPast200()
    {
        QByteArray buffer;
        TerminalLog log(buffer);
        // All 201 lines are kept, so the cap is not at 200.
        for (int line = 1; line <= 201; ++line)
            log.take(QByteArray::number(line) + "\r\n");
        QCOMPARE(log.lines().size(), 201);
        QCOMPARE(log.lines().first(), QStringLiteral("1"));
        // more than 2 characters waiting, no complete line: the first line still goes
        QVERIFY(log.take("abc"));
        // The oldest line goes while the text is still waiting, so completing that text brings the
        // count back to 201 and not to 202.
        QCOMPARE(log.lines().size(), 200);
        QCOMPARE(log.lines().first(), QStringLiteral("2"));
        QCOMPARE(buffer, QByteArray("abc"));
        log.take("\r\n");
        QCOMPARE(log.lines().size(), 201);
        QCOMPARE(log.lines().last(), QStringLiteral("abc"));
    }

    void manyLinesInOneTickStayBounded()
    {
        QByteArray buffer;
        TerminalLog log(buffer);
        QByteArray flood;
        for (int line = 1; line <= 500; ++line)
            flood += QByteArray::number(line) + "\r\n";
        log.take(flood);
        // 500 lines arriving in one take() are cut to MaxLines from the front, so the newest line
        // survives.
        QCOMPARE(log.lines().size(), TerminalLog::MaxLines);
        QCOMPARE(log.lines().last(), QStringLiteral("500"));
    }

    void replyFraming_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("overlong");
        // isComplete needs at least one character before the line end; LF alone ends a line, and
        // CR alone does not.
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("lone line end") << QByteArray("\r\n") << false << false;
        QTest::newRow("OK") << QByteArray("OK\r\n") << true << false;
        QTest::newRow("LF only") << QByteArray("OK\n") << true << false;
        QTest::newRow("no end") << QByteArray("OK\r") << false << false;
        // These two rows pin the limit: exactly MaxReplyLength bytes with no line end is not yet
        // over-long, and one more byte is; a 400-byte line that does end counts as complete and
        // not over-long.
        QTest::newRow("longest") << QByteArray(ReplyFraming::MaxReplyLength, 'a') << false << false;
        QTest::newRow("too long") << QByteArray(ReplyFraming::MaxReplyLength + 1, 'a') << false
                                  << true;
        QTest::newRow("long line") << QByteArray(400, 'a') + "\n" << true << false;
    }
    void replyFraming()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(bool, complete);
        QFETCH(bool, overlong);
        QCOMPARE(ReplyFraming::isComplete(buffer), complete);
        QCOMPARE(ReplyFraming::isOverlong(buffer), overlong);
    }
};

QTEST_MAIN(TestTerminalLog)
#include "tst_terminallog.moc"
