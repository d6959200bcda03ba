/*
 * Tests GsmDialogue through GsmFeed: line-break normalisation, result-code classification, the
 * queue after answers, registration, SIM storage, refusals, calls and SMS listings. Most table
 * cases are fed under every cut from everyCut, so no result may depend on how the modem output was
 * split into chunks. sameOrReport names the failing cut before a QVERIFY fails. A feed's start
 * index picks the command of GsmCommands::initialisation() or periodicQuery() that the stream
 * answers, and that command counts as already sent.
 */
#include "GsmDialogue.h"
#include "GsmResultCodes.h"
#include "NormalizeLineBreaks.h"
#include "fixture_GsmFeed.h"

#include <QtTest>

namespace {
// The cuts every table case is fed with: whole, cut once at each position, and byte by byte.
QList<QList<qsizetype>> everyCut(const QByteArray& stream)
{
    // {{}} is the uncut stream. A 4-byte stream gives [], [1], [2], [3] and [1,2,3], five cuts in
    // all.
    QList<QList<qsizetype>> cuts{{}};
    QList<qsizetype> everyByte;
    for (qsizetype position = 1; position < stream.size(); ++position) {
        cuts.append(QList<qsizetype>{position});
        everyByte.append(position);
    }
    cuts.append(everyByte);
    return cuts;
}

QString cutName(const QList<qsizetype>& cut)
{
    QStringList positions;
    for (const qsizetype position : cut)
        positions.append(QString::number(position));
    return QStringLiteral("cut at [") + positions.join(u',') + u']';
}

template <typename T>
bool sameOrReport(const T& actual, const T& expected, const QList<qsizetype>& cut)
{
    if (actual == expected)
        return true;
    // Prints the cut and both values, because a bare QVERIFY would only report a false result.
    qWarning() << cutName(cut) << "actual:" << actual << "expected:" << expected;
    return false;
}

// Two listing entries and the final OK. It is fed whole, with prefixes, and split inside the first
// text.
const QByteArray twoMessages =
    "\r\n+CMGL: 1,\"REC UNREAD\",\"+420123456789\",,\"07/05/14,10:20:30+08\""
    "\r\nLift 12 door fault\r\n"
    "+CMGL: 2,\"REC READ\",\"602111222\",,\"26/03/01,08:30:00+04\""
    "\r\nbattery low\r\n\r\nOK\r\n";
} // namespace

class TestGsmDialogue : public QObject
{
    Q_OBJECT

private slots:
    // Each break form (\r, \n, \r\n, \n\r) becomes a single \r, while blank lines and leading
    // breaks vanish.
    void normalizeLineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("framed answer") << "\r\nOK\r\n"
                                       << "OK\r";
        QTest::newRow("blank lines vanish") << "A\r\n\r\n\r\nB"
                                            << "A\rB";
        QTest::newRow("leading breaks dropped") << "\n\n\rA\n"
                                                << "A\r";
        QTest::newRow("every kind of break") << "A\rB\nC\r\nD\n\rE"
                                             << "A\rB\rC\rD\rE";
        QTest::newRow("echo of ATE") << "ATE\r\r\nOK\r\n"
                                     << "ATE\rOK\r";
        QTest::newRow("no breaks") << "RING"
                                   << "RING";
    }
    void normalizeLineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QCOMPARE(NormalizeLineBreaks(text), normalized);
        // Growing a normalised text chunk by chunk gives the same, wherever it was cut.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            // cut runs from 0 to the full size, so the empty prefix, the whole text and cuts
            // between the \r and \n of one break are all tried.
            QString grown = NormalizeLineBreaks(text.left(cut));
            AppendNormalized(grown, QStringView(text).mid(cut));
            QCOMPARE(grown, normalized);
        }
    }

    // A +CREG with only a stat, optionally followed by quoted cell fields, is an unsolicited
    // report; with a mode and a stat it answers a query. "RING" counts only as a whole line, in
    // any case.
    void resultCodes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("unsolicited");
        QTest::addColumn<bool>("final");
        QTest::newRow("RING") << "RING" << true << false;
        QTest::newRow("ring lower case") << "ring" << true << false;
        QTest::newRow("CLIP") << "+CLIP: \"123\",129,,,,0" << true << false;
        QTest::newRow("CREG report") << "+CREG: 1" << true << false;
        QTest::newRow("CREG report with cell") << "+CREG: 1,\"1A2B\",\"3C4D\"" << true << false;
        QTest::newRow("CREG query answer") << "+CREG: 0,1" << false << false;
        QTest::newRow("CREG query answer with cell")
            << "+CREG: 2,1,\"1A\",\"3C\"" << false << false;
        QTest::newRow("OK") << "OK" << false << true;
        QTest::newRow("ERROR") << "ERROR" << false << true;
        QTest::newRow("CMS ERROR") << "+CMS ERROR: 321" << false << true;
        QTest::newRow("CME ERROR") << "+CME ERROR: 16" << false << true;
        QTest::newRow("text") << "RINGING" << false << false;
        QTest::newRow("text with RING inside") << "SPRING TEST" << false << false;
        QTest::newRow("new message") << "+CMTI: \"SM\",3" << true << false;
        QTest::newRow("new message routed")
            << "+CMT: \"+4201\",,\"26/03/01,08:30:00+04\"" << true << false;
        QTest::newRow("status report stored") << "+CDSI: \"SM\",4" << true << false;
        QTest::newRow("USSD") << "+CUSD: 0,\"Credit 10\",15" << true << false;
        QTest::newRow("indicator") << "+CIEV: 2,3" << true << false;
        QTest::newRow("vendor start-up") << "^SYSSTART" << true << false;
        QTest::newRow("vendor signal") << "^RSSI:17" << true << false;
        QTest::newRow("roaming report") << "+CREG: 5" << true << false;
        QTest::newRow("packet registration report") << "+CGREG: 1" << true << false;
        QTest::newRow("packet registration answer") << "+CGREG: 0,1" << false << false;
        QTest::newRow("caller gave up") << "NO CARRIER" << true << false;
        QTest::newRow("SIM ready report") << "+CPIN: READY" << true << false;
        QTest::newRow("storage answer") << "+CPMS: 1,50,1,50,1,50" << false << false;
        QTest::newRow("listing header") << "+CMGL: 1,\"REC READ\",\"1\",," << false << false;
    }
    void resultCodes()
    {
        QFETCH(QString, line);
        QFETCH(bool, unsolicited);
        QFETCH(bool, final);
        // Both properties are checked on each line; no row is both unsolicited and final.
        QCOMPARE(GsmResultCodes::isUnsolicitedLine(line), unsolicited);
        QCOMPARE(GsmResultCodes::isFinalResultLine(line), final);
    }

    // The queue after a command's answer arrived, cut in every way.
    void answers_data()
    {
        QTest::addColumn<int>("startIndex");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("indexAfter"); // position in the initialisation, -1 idle
        QTest::addColumn<QString>("commandAfter");
        QTest::addColumn<QStringList>("appended");

        // startIndex 0: the stream answers the first initialisation command.
        QTest::newRow("AT&F with echo")
            << 0 << "" << QByteArray("AT&F\r\r\nOK\r\n") << 1 << "ATE" << QStringList();
        QTest::newRow("ATE echoes itself")
            << 1 << "" << QByteArray("ATE\r\r\nOK\r\n") << 2 << "AT+CPIN?" << QStringList();
        // The expected index stays at 1: an OK without the echo line does not end ATE.
        QTest::newRow("ATE without its echo waits")
            << 1 << "" << QByteArray("\r\nOK\r\n") << 1 << "ATE" << QStringList();
        // A READY answer jumps over index 3, the PIN command, straight to index 4.
        QTest::newRow("SIM ready skips the PIN")
            << 2 << "1234" << QByteArray("\r\n+CPIN: READY\r\n\r\nOK\r\n") << 4 << "AT+CLIP=1"
            << QStringList();
        QTest::newRow("SIM PIN completes the PIN command")
            << 2 << "1234" << QByteArray("\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n") << 3 << "AT+CPIN=1234"
            << QStringList();
        // "AT+CPIN=" is 8 characters, so a 20-digit PIN keeps only 17 digits, making 25
        // characters.
        QTest::newRow("PIN command cut to 25 characters")
            << 2 << "12345678901234567890" << QByteArray("\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n") << 3
            << "AT+CPIN=12345678901234567" << QStringList();
        QTest::newRow("refused PIN ends its command")
            << 3 << "" << QByteArray("\r\n+CME ERROR: 16\r\n") << 4 << "AT+CLIP=1" << QStringList();
        // Index 9 is the registration query, the last initialisation command, so a registered
        // answer leaves the queue idle at -1.
        QTest::newRow("home network ends the initialisation")
            << 9 << "" << QByteArray("\r\n+CREG: 0,1\r\n\r\nOK\r\n") << -1 << "" << QStringList();
        QTest::newRow("roaming ends the initialisation too")
            << 9 << "" << QByteArray("\r\n+CREG: 0,5\r\n\r\nOK\r\n") << -1 << "" << QStringList();
        // Besides moving from 4 to 5, the report appends "AT+CREG=0" at the end of the queue.
        QTest::newRow("unsolicited +CREG: 1 switches reports off")
            << 4 << "" << QByteArray("\r\n+CREG: 1\r\n\r\nOK\r\n") << 5 << "AT+CMGF=0"
            << QStringList{"AT+CREG=0"};
        QTest::newRow("report slipped into the registration answer")
            << 9 << "" << QByteArray("\r\n+CREG: 0,1\r\n\r\n+CREG: 1\r\n\r\nOK\r\n") << 10
            << "AT+CREG=0" << QStringList{"AT+CREG=0"};
        QTest::newRow("RING right after the answer")
            << 0 << "" << QByteArray("\r\nOK\r\n\r\nRING\r\n") << 1 << "ATE" << QStringList();
        // The explicit length 24 keeps the embedded zero byte, where the literal would otherwise
        // end.
        QTest::newRow("garbage before the answer")
            << 0 << "" << QByteArray("\xff\x00\x81\xc3garbage\r\nAT&F\r\r\nOK\r\n", 24) << 1
            << "ATE" << QStringList();
        // After index 8 is answered, the hang-up takes index 9, ahead of the registration query
        // that was next.
        QTest::newRow("CLIP after the answer: hang-up goes first")
            << 8 << "" << QByteArray("\r\nOK\r\n\r\nRING\r\n\r\n+CLIP: \"+420123\",145,,,,0\r\n")
            << 9 << "ATH" << QStringList{"ATH"};
        QTest::newRow("new-message report after the answer")
            << 0 << "" << QByteArray("AT&F\r\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n") << 1 << "ATE"
            << QStringList();
        QTest::newRow("reports inside and after the registration answer")
            << 9 << ""
            << QByteArray("\r\n+CREG: 0,1\r\n\r\n+CDSI: \"SM\",1\r\n\r\nOK\r\n"
                          "\r\n+CUSD: 0,\"Credit\",15\r\n\r\n^SYSSTART\r\n\r\n+CIEV: 2,3\r\n"
                          "\r\n+CREG: 5\r\n")
            << -1 << "" << QStringList();
        QTest::newRow("routed message after the answer")
            << 0 << ""
            << QByteArray("\r\nOK\r\n\r\n+CMT: \"+4201\",,\"26/03/01,08:30:00+04\"\r\nHello\r\n")
            << 1 << "ATE" << QStringList();
        QTest::newRow("SIM ready report does not skip a command")
            << 4 << "" << QByteArray("\r\nOK\r\n\r\n+CPIN: READY\r\n") << 5 << "AT+CMGF=0"
            << QStringList();
        // The CLIP comes before the OK ends the registration query; once the query ends, the
        // hang-up is current at index 10.
        QTest::newRow("CLIP inside the answer")
            << 9 << ""
            << QByteArray(
                   "\r\n+CREG: 0,1\r\n\r\nRING\r\n\r\n+CLIP: \"+420123\",145,,,,0\r\n\r\nOK\r\n")
            << 10 << "ATH" << QStringList{"ATH"};
    }
    void answers()
    {
        QFETCH(int, startIndex);
        QFETCH(QString, pin);
        QFETCH(QByteArray, stream);
        QFETCH(int, indexAfter);
        QFETCH(QString, commandAfter);
        QFETCH(QStringList, appended);
        // A fresh feed for each cut, because a feed keeps state between chunks.
        for (const QList<qsizetype>& cut : everyCut(stream)) {
            GsmFeed feed(GsmCommands::initialisation(), startIndex, pin);
            feed.feedAll(SplitAt(stream, cut));
            QVERIFY(sameOrReport(feed.commandIndex, indexAfter, cut));
            // Compared with an empty text when the queue is idle, because commandIndex -1 indexes
            // no command.
            const QString current =
                indexAfter >= 0 ? feed.commands.value(feed.commandIndex).Command : QString();
            QVERIFY(sameOrReport(current, commandAfter, cut));
            QVERIFY(sameOrReport(CommandTexts(feed.appended), appended, cut));
        }
    }

    // Stats 1, 5 and 6 mark the line alive in reports and answers, in every technology, while 2, 3
    // and 8 do not. A RING marks it alive too; a bare OK does not.
    void registrationReportsMarkAlive_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("alive");
        QTest::newRow("home") << QByteArray("\r\n+CREG: 0,1\r\n") << true;
        QTest::newRow("roaming") << QByteArray("\r\n+CREG: 0,5\r\n") << true;
        QTest::newRow("searching") << QByteArray("\r\n+CREG: 0,2\r\n") << false;
        QTest::newRow("SMS only, report") << QByteArray("\r\n+CREG: 6\r\n") << true;
        QTest::newRow("LTE report with cell")
            << QByteArray("\r\n+CEREG: 5,\"1A2B\",\"01A2B3C4\",7\r\n") << true;
        QTest::newRow("denied report with cell")
            << QByteArray("\r\n+CGREG: 3,\"1A2B\",\"3C4D\"\r\n") << false;
        QTest::newRow("emergency only") << QByteArray("\r\n+CEREG: 0,8\r\n") << false;
        QTest::newRow("ring") << QByteArray("\r\nRING\r\n") << true;
        QTest::newRow("plain answer") << QByteArray("\r\nOK\r\n") << false;
    }
    void registrationReportsMarkAlive()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, alive);
        // No queue, so the stream answers no command and is handled as unsolicited.
        GsmFeed feed;
        feed.feed(stream);
        QCOMPARE(feed.alive, alive);
    }

    // Every <stat> that can receive SMS counts, in every form of the answer; a "+CREG" that does
    // not say so asks "+CEREG" and "+CGREG" next, which are enough on their own, also when the
    // other one is refused.
    void registrationAnswers_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers"); // of "AT+CREG?" and what it asks next
        QTest::addColumn<bool>("registered");           // by the answer to a query
        QTest::addColumn<bool>("alive");
        QTest::addColumn<QStringList>("sent"); // the commands that went out after "AT+CREG?"

        // Appended to each answer line: a blank line and the final OK.
        const QByteArray ok = "\r\n\r\nOK\r\n";
        const QStringList listing{"AT+CMGF=0"};
        // When +CREG does not count, "AT+CEREG?" and "AT+CGREG?" go out before the listing setup.
        const QStringList others{"AT+CEREG?", "AT+CGREG?", "AT+CMGF=0"};
        QTest::newRow("home") << QList<QByteArray>{"\r\n+CREG: 0,1" + ok} << true << true
                              << listing;
        QTest::newRow("roaming") << QList<QByteArray>{"\r\n+CREG: 0,5" + ok} << true << true
                                 << listing;
        QTest::newRow("SMS only, home")
            << QList<QByteArray>{"\r\n+CREG: 0,6" + ok} << true << true << listing;
        QTest::newRow("SMS only, roaming, with cell and technology")
            << QList<QByteArray>{"\r\n+CREG: 2,7,\"1A2B\",\"3C4D\",2" + ok} << true << true
            << listing;
        QTest::newRow("roaming with cell, blanks")
            << QList<QByteArray>{"\r\n+CREG: 2, 5, \"1A2B\", \"3C4D\"" + ok} << true << true
            << listing;
        // Mode 1 in the answer also appends "AT+CREG=0", which goes out after the listing
        // commands.
        QTest::newRow("echoed, report mode 1")
            << QList<QByteArray>{"AT+CREG?\r\r\n+CREG: 1,1" + ok} << true << true
            << QStringList{"AT+CMGF=0", "AT+CMGL=4", "AT+CREG=0"};
        // One registered answer from +CEREG or +CGREG is enough on its own.
        QTest::newRow("LTE only") << QList<QByteArray>{"\r\n+CREG: 0,0" + ok,
                                                       "\r\n+CEREG: 0,1" + ok,
                                                       "\r\n+CGREG: 0,0" + ok}
                                  << true << true << others;
        QTest::newRow("LTE only with cell, packet query refused")
            << QList<QByteArray>{"\r\n+CREG: 0,2" + ok,
                                 "\r\n+CEREG: 2,5,\"1A2B\",\"01A2B3C4\",7" + ok, "\r\nERROR\r\n"}
            << true << true << others;
        QTest::newRow("packet only, LTE refused")
            << QList<QByteArray>{"\r\n+CREG: 0,3" + ok, "\r\n+CME ERROR: 4\r\n",
                                 "\r\n+CGREG: 0,1,\"1A2B\",\"3C4D\"" + ok}
            << true << true << others;
        QTest::newRow("nowhere") << QList<QByteArray>{"\r\n+CREG: 0,0" + ok, "\r\n+CEREG: 0,2" + ok,
                                                      "\r\n+CGREG: 0,4" + ok}
                                 << false << false << others;
        // The "+CEREG: 1" report marks the line alive, but registers nothing, since only a query
        // answer counts.
        QTest::newRow("an unsolicited report beside the answer is not the answer")
            << QList<QByteArray>{"\r\n+CREG: 0,0\r\n\r\n+CEREG: 1" + ok, "\r\n+CEREG: 0,0" + ok,
                                 "\r\n+CGREG: 0,0" + ok}
            << false << true << others;
    }
    void registrationAnswers()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(bool, registered);
        QFETCH(bool, alive);
        QFETCH(QStringList, sent);
        // Starts at "AT+CREG?", which counts as sent.
        GsmFeed feed(GsmCommands::periodicQuery(), 0);
        QStringList wentOut;
        for (const QByteArray& answer : answers) {
            // Each answer must make a command due; send() marks it sent and its text is recorded.
            QVERIFY(feed.feed(answer));
            feed.send();
            wentOut << feed.commands[feed.commandIndex].Command;
        }
        QCOMPARE(feed.registered, registered);
        QCOMPARE(feed.alive, alive);
        // At most three further plain OKs walk the rest of the queue, until as many commands have
        // gone out as expected or the queue goes idle.
        for (int i = 0; i < 3 && feed.commandIndex >= 0 && wentOut.size() < sent.size(); ++i) {
            feed.feed("\r\nOK\r\n");
            if (feed.commandIndex >= 0) {
                feed.send();
                wentOut << feed.commands[feed.commandIndex].Command;
            }
        }
        QCOMPARE(wentOut, sent);
    }

    // The SIM's store as "+CPMS" shows it, in both forms, and the error of a full memory.
    void simStorage_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("full"); // -1: nothing said
        // A store whose used count equals its total is full, e.g. 50 of 50 or 20 of 20; 3 of 50
        // leaves room.
        QTest::newRow("room") << QByteArray("\r\n+CPMS: 3,50,3,50,3,50\r\n\r\nOK\r\n") << 0;
        QTest::newRow("full") << QByteArray("\r\n+CPMS: 50,50,50,50,50,50\r\n\r\nOK\r\n") << 1;
        QTest::newRow("query form, full")
            << QByteArray("\r\n+CPMS: \"SM\",20,20,\"SM\",20,20,\"SM\",20,20\r\n\r\nOK\r\n") << 1;
        // Only error 322 says anything about the store; other errors and a plain OK leave simFull
        // empty.
        QTest::newRow("memory full error") << QByteArray("\r\n+CMS ERROR: 322\r\n") << 1;
        QTest::newRow("other error") << QByteArray("\r\n+CMS ERROR: 321\r\n") << -1;
        QTest::newRow("plain OK") << QByteArray("\r\nOK\r\n") << -1;
    }
    void simStorage()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, full);
        // Index 6 is the storage command of the initialisation.
        GsmFeed feed(GsmCommands::initialisation(), 6);
        feed.feed(answer);
        // Each row counts as exactly one answer, errors included.
        QCOMPARE(feed.answers, 1);
        QCOMPARE(feed.simFull.has_value(), full >= 0);
        if (full >= 0)
            QCOMPARE(*feed.simFull, full == 1);
    }

    // A final error answer ends the command it answers; the queue goes on with the next one.
    void refusals_data()
    {
        QTest::addColumn<int>("startIndex");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("commandAfter");
        QTest::addColumn<QString>("refusal");
        // Index 7 is refused and the queue moves on to "AT&W" at index 8.
        QTest::newRow("vendor command refused") << 7 << QByteArray("\r\nERROR\r\n") << "AT&W"
                                                << "ERROR";
        QTest::newRow("echoed and refused")
            << 7 << QByteArray("AT^SSMSS=1\r\r\nERROR\r\n") << "AT&W"
            << "ERROR";
        QTest::newRow("equipment error") << 4 << QByteArray("\r\n+CME ERROR: 10\r\n") << "AT+CMGF=0"
                                         << "+CME ERROR: 10";
        // The SIM storage refused as a string is asked once more by its bare name.
        QTest::newRow("message service error")
            << 6 << QByteArray("\r\n+CMS ERROR: 310\r\n") << "AT+CPMS=SM"
            << "+CMS ERROR: 310";
        // Reports after the refusal are handled on their own and add no command; no CLIP arrives,
        // so no hang-up either.
        QTest::newRow("refusal followed by reports")
            << 8 << QByteArray("\r\n+CME ERROR: 100\r\n\r\nRING\r\n\r\n+CMTI: \"SM\",1\r\n")
            << "AT+CREG?"
            << "+CME ERROR: 100";
        // The PIN query is refused, so index 3 stays bare: only a "SIM PIN" answer completes it
        // with the PIN.
        QTest::newRow("no PIN expected") << 2 << QByteArray("\r\n+CME ERROR: 3\r\n") << "AT+CPIN="
                                         << "+CME ERROR: 3";
    }
    void refusals()
    {
        QFETCH(int, startIndex);
        QFETCH(QByteArray, stream);
        QFETCH(QString, commandAfter);
        QFETCH(QString, refusal);
        for (const QList<qsizetype>& cut : everyCut(stream)) {
            // The PIN is set, so a completed PIN command would show in commandAfter.
            GsmFeed feed(GsmCommands::initialisation(), startIndex, QStringLiteral("1234"));
            feed.feedAll(SplitAt(stream, cut));
            QVERIFY(
                sameOrReport(feed.commands.value(feed.commandIndex).Command, commandAfter, cut));
            QVERIFY(sameOrReport(feed.refusals, QStringList{refusal}, cut));
            // A refusal appends nothing to the queue.
            QVERIFY(sameOrReport(feed.appended.size(), qsizetype(0), cut));
        }
    }

    // A refused listing ends too; a refused deletion leaves the queue going on.
    void refusedListingAndDeletion()
    {
        // Index 2 is the listing, the last periodic command, so its refusal leaves the queue idle.
        GsmFeed feed(GsmCommands::periodicQuery(), 2);
        feed.feed("\r\n+CMS ERROR: 302\r\n");
        QCOMPARE(feed.refusals, QStringList{"+CMS ERROR: 302"});
        QCOMPARE(feed.commandIndex, -1);
        // With two deletions queued, refusing the first makes the second current.
        GsmFeed deletion({GsmCommands::deleteSms("3"), GsmCommands::deleteSms("4")}, 0);
        deletion.feed("\r\n+CMS ERROR: 321\r\n");
        QCOMPARE(deletion.refusals, QStringList{"+CMS ERROR: 321"});
        QCOMPARE(deletion.commands.value(deletion.commandIndex).Command, QString("AT+CMGD=4"));
    }

    // Text arriving before a command went out answers nothing.
    void noAnswerBeforeTheCommandWasSent()
    {
        GsmFeed feed(GsmCommands::periodicQuery(), 0);
        // Overrides the default that the starting command counts as sent.
        feed.currentSent = false;
        feed.feed("\r\nOK\r\n");
        // The OK arrived while no command was sent, so it answered nothing.
        QCOMPARE(feed.answers, 0);
        feed.send();
        feed.feed("\r\n+CREG: 0,1\r\n\r\nOK\r\n");
        QCOMPARE(feed.answers, 1);
    }

    // What arrives while no command waits is handled on its own and joins no later answer: a
    // "+CPIN: READY" report before "AT+CPIN?" went out does not hide the SIM's PIN request, and
    // a stray listing before a registration query registers nothing.
    void textBetweenCommandsJoinsNoAnswer()
    {
        GsmFeed feed(GsmCommands::initialisation(), 2, QStringLiteral("1234"));
        feed.currentSent = false;
        // The READY report is handled as unsolicited, and the ring still counts.
        feed.feed("\r\n+CPIN: READY\r\n\r\nRING\r\n");
        QCOMPARE(feed.rings, 1);
        feed.send();
        feed.feed("\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
        // The later "SIM PIN" answer still completes the PIN command, so the earlier READY did not
        // join it.
        QCOMPARE(feed.commands.value(feed.commandIndex).Command, QString("AT+CPIN=1234"));

        GsmFeed query(GsmCommands::periodicQuery(), 0);
        query.currentSent = false;
        query.feed("\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\nstray\r\n");
        query.send();
        query.feed("\r\n+CREG: 0,1\r\n\r\nOK\r\n");
        QCOMPARE(query.answers, 1);
        // The stray listing produced neither messages nor deletions.
        QVERIFY(query.messages.isEmpty());
        QVERIFY(query.appended.isEmpty());
    }

    // "RING" is a line of its own: inside a text it neither beeps nor marks the line alive.
    void ringOnlyAsALine_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("ringing");
        QTest::newRow("RING line") << QByteArray("\r\nRING\r\n") << true;
        QTest::newRow("ring in lower case") << QByteArray("\r\nring\r\n") << true;
        // Inside a listing, this line is the message text, not a ring.
        QTest::newRow("SMS text SPRING TEST")
            << QByteArray("\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\n"
                          "SPRING TEST\r\n\r\nOK\r\n")
            << false;
        QTest::newRow("RINGING") << QByteArray("\r\nRINGING\r\n") << false;
    }
    void ringOnlyAsALine()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, ringing);
        for (const QList<qsizetype>& cut : everyCut(stream)) {
            // Index 2 is the listing, so the listing row is read as its answer.
            GsmFeed feed(GsmCommands::periodicQuery(), 2);
            feed.feedAll(SplitAt(stream, cut));
            QVERIFY(sameOrReport(feed.rings > 0, ringing, cut));
            QVERIFY(sameOrReport(feed.alive, ringing, cut));
        }
    }

    // A RING and its CLIP in two chunks: two beeps, one call, "ATH" due at once.
    void ringThenClip()
    {
        // No queue: the feed starts idle.
        GsmFeed feed;
        feed.feed("\r\nRING\r\n");
        // The CLIP chunk also rings, so two chunks give two rings.
        feed.feed("\r\n+CLIP: \"+420123456789\",145,,,,0\r\n");
        QCOMPARE(feed.rings, 2);
        QVERIFY(feed.alive);
        QCOMPARE(feed.callers, QStringList{"+420123456789"});
        // The idle queue starts with the hang-up at once.
        QCOMPARE(CommandTexts(feed.commands), QStringList{"ATH"});
        QCOMPARE(feed.commandIndex, 0);
        // The hang-up is due but not yet sent.
        QVERIFY(!feed.currentSent);
        // The handled RING and CLIP lines are removed from the received text.
        QCOMPARE(feed.dialogue.rxText(), QString());
        // Handled once: the next chunk does not beep or call again.
        feed.feed("\r\n+CREG: 0,1\r\n");
        QCOMPARE(feed.rings, 2);
        QCOMPARE(feed.callers.size(), 1);
    }

    // Two CLIPs received together make one ringing call; the second is not reported later.
    void twoClipsInOneChunk()
    {
        GsmFeed feed;
        // Everything arrives in one chunk, so there is one reaction. rings grows once per feed()
        // call, and only the first caller is kept.
        feed.feed("\r\nRING\r\n\r\n+CLIP: \"111\",129,,,,0\r\n\r\nRING\r\n\r\n+CLIP: "
                  "\"222\",129,,,,0\r\n");
        // The next chunk must not bring back the second CLIP.
        feed.feed("\r\n+CREG: 0,1\r\n");
        QCOMPARE(feed.callers, QStringList{"111"});
        QCOMPARE(CommandTexts(feed.appended), QStringList{"ATH"});
        QCOMPARE(feed.rings, 1);
    }

    void clipInEveryCut_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("caller");
        QTest::newRow("international")
            << QByteArray("\r\nRING\r\n\r\n+CLIP: \"+420123456789\",145,,,,0\r\n")
            << "+420123456789";
        QTest::newRow("national") << QByteArray("\r\nRING\r\n\r\n+CLIP: \"602111222\",129,,,,0\r\n")
                                  << "602111222";
        // A withheld number gives an empty caller, which is still recorded and still hung up.
        QTest::newRow("withheld") << QByteArray("\r\nRING\r\n\r\n+CLIP: \"\",128,,,,0\r\n") << "";
    }
    void clipInEveryCut()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QString, caller);
        for (const QList<qsizetype>& cut : everyCut(stream)) {
            GsmFeed feed;
            feed.feedAll(SplitAt(stream, cut));
            QVERIFY(sameOrReport(feed.callers, QStringList{caller}, cut));
            QVERIFY(sameOrReport(CommandTexts(feed.appended), QStringList{"ATH"}, cut));
            QVERIFY(sameOrReport(feed.dialogue.rxText(), QString(), cut));
        }
    }

    // A listing fed in every cut: the same messages, each once, last listed first, and one
    // deletion for each that has a usable index.
    void listing_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("deletions");

        // A leading "+" in the sender becomes "00" and texts are upper-cased; the later entry
        // comes first in both messages and deletions.
        QTest::newRow("two messages")
            << twoMessages
            << QStringList{"2|602111222|BATTERY LOW|2026-03-01 08:30:00",
                           "1|00420123456789|LIFT 12 DOOR FAULT|2007-05-14 10:20:30"}
            << QStringList{"AT+CMGD=2", "AT+CMGD=1"};
        // The echo, a RING and text above the first header are dropped without making a message.
        QTest::newRow("echo and lines above the first header")
            << QByteArray("AT+CMGL=\"ALL\"\r\r\nRING\r\nleft over text\r\n") + twoMessages
            << QStringList{"2|602111222|BATTERY LOW|2026-03-01 08:30:00",
                           "1|00420123456789|LIFT 12 DOOR FAULT|2007-05-14 10:20:30"}
            << QStringList{"AT+CMGD=2", "AT+CMGD=1"};
        QTest::newRow("empty listing")
            << QByteArray("\r\nOK\r\n") << QStringList() << QStringList();
        // An OK right after a header is that message's text; only the OK after a blank line ends
        // the listing.
        QTest::newRow("text reading OK")
            << QByteArray("\r\n+CMGL: 4,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\nOK\r\n"
                          "+CMGL: 5,\"REC READ\",\"222\",,\"26/03/01,08:31:00+04\"\r\nOK\r\n"
                          "\r\nOK\r\n")
            << QStringList{"5|222|OK|2026-03-01 08:31:00", "4|111|OK|2026-03-01 08:30:00"}
            << QStringList{"AT+CMGD=5", "AT+CMGD=4"};
        QTest::newRow("empty text")
            << QByteArray(
                   "\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\n\r\n"
                   "+CMGL: 2,\"REC READ\",\"222\",,\"26/03/01,08:31:00+04\"\r\n\r\n\r\nOK\r\n")
            << QStringList{"2|222||2026-03-01 08:31:00", "1|111||2026-03-01 08:30:00"}
            << QStringList{"AT+CMGD=2", "AT+CMGD=1"};
        // Only the first line after the header is kept as the text.
        QTest::newRow("text of several lines")
            << QByteArray("\r\n+CMGL: 7,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\n"
                          "first\nsecond\r\nthird\r\n\r\nOK\r\n")
            << QStringList{"7|111|FIRST|2026-03-01 08:30:00"} << QStringList{"AT+CMGD=7"};
        QTest::newRow("RING and registration between messages")
            << QByteArray("\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\none\r\n"
                          "\r\nRING\r\n\r\n+CREG: 1\r\n"
                          "+CMGL: 2,\"REC READ\",\"222\",,\"26/03/01,08:31:00+04\"\r\ntwo\r\n"
                          "\r\nRING\r\n\r\nOK\r\n")
            << QStringList{"2|222|TWO|2026-03-01 08:31:00", "1|111|ONE|2026-03-01 08:30:00"}
            << QStringList{"AT+CMGD=2", "AT+CMGD=1"};
        // Unsolicited lines between the header and the text are skipped; the first other line is
        // the text.
        QTest::newRow("RING between header and text")
            << QByteArray("\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\n"
                          "\r\nRING\r\n\r\n+CREG: 5\r\none\r\n\r\nOK\r\n")
            << QStringList{"1|111|ONE|2026-03-01 08:30:00"} << QStringList{"AT+CMGD=1"};
        // Unlike the row before, a RING right after the header is kept as the text.
        QTest::newRow("text reading RING")
            << QByteArray("\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\n"
                          "RING\r\n\r\nOK\r\n")
            << QStringList{"1|111|RING|2026-03-01 08:30:00"} << QStringList{"AT+CMGD=1"};
        // Commas and double blanks inside quotes stay in the field, and commas in the text stay
        // too.
        QTest::newRow("commas and blanks inside quotes")
            << QByteArray("\r\n+CMGL: 3,\"REC UNREAD\",\"Lift, Inc.  Brno\",\"Novak, Jan\","
                          "\"26/03/01,08:30:00+04\"\r\nDoor, floor 3 , stuck\r\n\r\nOK\r\n")
            << QStringList{"3|LIFT, INC.  BRNO|DOOR, FLOOR 3 , STUCK|2026-03-01 08:30:00"}
            << QStringList{"AT+CMGD=3"};
        // A time stamp that does not parse makes the message unreadable, yet its index still gets
        // a deletion.
        QTest::newRow("unreadable time stamp is still deleted")
            << QByteArray(
                   "\r\n+CMGL: 9,\"REC READ\",\"111\",,\"26/13/45,99:00:00+04\"\r\nx\r\n\r\nOK\r\n")
            << QStringList{"bad|+CMGL: 9,\"REC READ\",\"111\",,\"26/13/45,99:00:00+04\""}
            << QStringList{"AT+CMGD=9"};
        QTest::newRow("empty time stamp")
            << QByteArray("\r\n+CMGL: 9,\"REC READ\",\"111\",,\"\"\r\nx\r\n\r\nOK\r\n")
            << QStringList{"bad|+CMGL: 9,\"REC READ\",\"111\",,\"\""} << QStringList{"AT+CMGD=9"};
        // With no time field at all, the message stays readable and shows "-".
        QTest::newRow("no time stamp")
            << QByteArray("\r\n+CMGL: 6,\"STO UNSENT\",\"111\",\r\nx\r\n\r\nOK\r\n")
            << QStringList{"6|111|X|-"} << QStringList{"AT+CMGD=6"};
        // Seconds default to zero when they are missing together with the zone; missing seconds
        // with a zone is unreadable, as the next row shows.
        QTest::newRow("time without seconds or zone")
            << QByteArray(
                   "\r\n+CMGL: 6,\"REC READ\",\"111\",,\"26/03/01,08:30\"\r\nx\r\n\r\nOK\r\n")
            << QStringList{"6|111|X|2026-03-01 08:30:00"} << QStringList{"AT+CMGD=6"};
        QTest::newRow("time without seconds but with zone")
            << QByteArray(
                   "\r\n+CMGL: 6,\"REC READ\",\"111\",,\"26/03/01,08:30+04\"\r\nx\r\n\r\nOK\r\n")
            << QStringList{"bad|+CMGL: 6,\"REC READ\",\"111\",,\"26/03/01,08:30+04\""}
            << QStringList{"AT+CMGD=6"};
        QTest::newRow("header without sender")
            << QByteArray("\r\n+CMGL: 8\r\nx\r\n\r\nOK\r\n") << QStringList{"bad|+CMGL: 8"}
            << QStringList{"AT+CMGD=8"};
        // "X1" is not a number and "123456" has six digits, so neither is deleted and neither
        // appears among the deletions.
        QTest::newRow("index that is no number is kept")
            << QByteArray("\r\n+CMGL: X1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\nx\r\n"
                          "+CMGL: 123456,\"REC "
                          "READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\nx\r\n\r\nOK\r\n")
            << QStringList{"bad|+CMGL: 123456,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"|kept",
                           "bad|+CMGL: X1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"|kept"}
            << QStringList();
        // Later text lines reading OK or ERROR do not end the listing.
        QTest::newRow("text with a later line OK")
            << QByteArray("\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\n"
                          "Status:\r\nOK\r\n"
                          "+CMGL: 2,\"REC READ\",\"222\",,\"26/03/01,08:31:00+04\"\r\n"
                          "Status:\nERROR\r\n\r\nOK\r\n")
            << QStringList{"2|222|STATUS:|2026-03-01 08:31:00", "1|111|STATUS:|2026-03-01 08:30:00"}
            << QStringList{"AT+CMGD=2", "AT+CMGD=1"};
        // Reports, and a routed message with its own text line, between a header and its text are
        // skipped.
        QTest::newRow("new-message report between header and text")
            << QByteArray("\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\n"
                          "\r\n+CMTI: \"SM\",2\r\none\r\n\r\n+CDSI: \"SM\",3\r\n\r\nOK\r\n"
                          "\r\n+CUSD: 0,\"x\",15\r\n")
            << QStringList{"1|111|ONE|2026-03-01 08:30:00"} << QStringList{"AT+CMGD=1"};
        QTest::newRow("routed message between header and text")
            << QByteArray("\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\n"
                          "\r\n+CMT: \"222\",,\"26/03/01,08:31:00+04\"\r\nother\r\none\r\n"
                          "\r\n^SYSSTART\r\n\r\n+CIEV: 2,3\r\n\r\nOK\r\n")
            << QStringList{"1|111|ONE|2026-03-01 08:30:00"} << QStringList{"AT+CMGD=1"};
        // Multi-byte UTF-8 text is decoded and upper-cased like any other text.
        QTest::newRow("UTF-8 text")
            << QByteArray("\r\n+CMGL: 2,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\n"
                          "V\xc3\xbdtah stoj\xc3\xad\r\n\r\nOK\r\n")
            << QStringList{QString::fromUtf8("2|111|V\xc3\x9dTAH STOJ\xc3\x8d|2026-03-01 08:30:00")}
            << QStringList{"AT+CMGD=2"};
    }
    void listing()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, deletions);
        for (const QList<qsizetype>& cut : everyCut(stream)) {
            // Index 2 is the listing command of the periodic query.
            GsmFeed feed(GsmCommands::periodicQuery(), 2);
            feed.feedAll(SplitAt(stream, cut));
            QVERIFY(sameOrReport(DescribeAll(feed.messages), messages, cut));
            QVERIFY(sameOrReport(CommandTexts(feed.appended), deletions, cut));
            QVERIFY(sameOrReport(feed.answers, 1, cut));
            // After a listing with deletions, the queue from the current index holds exactly those
            // deletions; an empty listing leaves it idle.
            QVERIFY(sameOrReport(CommandTexts(feed.commands.mid(std::max(feed.commandIndex, 0))),
                                 feed.commandIndex < 0 ? QStringList() : deletions, cut));
        }
    }

    // Two cuts anywhere in a listing full of quirks.
    void listingInEveryTwoCuts()
    {
        const QByteArray stream =
            "\r\n+CMGL: 1,\"REC READ\",\"+4201\",,\"26/03/01,08:30:00+04\"\r\nOK\r\n"
            "\r\nRING\r\n+CMGL: 2,\"REC READ\",\"A, "
            "B\",,\"26/03/01,08:31:00+04\"\r\n\r\n\r\nOK\r\n";
        // The sender gains "00" for its "+", and the second message has an empty text.
        const QStringList expected{"2|A, B||2026-03-01 08:31:00",
                                   "1|004201|OK|2026-03-01 08:30:00"};
        // Every pair of cut positions, each fed to a fresh feed, so the run grows with the square
        // of the stream length.
        for (qsizetype first = 1; first < stream.size(); ++first) {
            for (qsizetype second = first + 1; second < stream.size(); ++second) {
                GsmFeed feed(GsmCommands::periodicQuery(), 2);
                feed.feedAll(SplitAt(stream, {first, second}));
                QVERIFY(sameOrReport(DescribeAll(feed.messages), expected, {first, second}));
            }
        }
    }

    // Until the final answer, "OK" after a header is the message's text: the listing is not cut.
    void listingWaitsForItsFinalAnswer()
    {
        GsmFeed feed(GsmCommands::periodicQuery(), 2);
        feed.feed("\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\nOK\r\n");
        QCOMPARE(feed.answers, 0);
        // Still on the listing at index 2.
        QCOMPARE(feed.commandIndex, 2);
        feed.feed("\r\nOK\r\n");
        QCOMPARE(feed.answers, 1);
        QCOMPARE(DescribeAll(feed.messages), QStringList{"1|111|OK|2026-03-01 08:30:00"});

        // A later line "OK" of a text, with the read ending right after it.
        GsmFeed later(GsmCommands::periodicQuery(), 2);
        later.feed(
            "\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\nStatus:\r\nOK\r\n");
        QCOMPARE(later.answers, 0);
        // The next header ends the first message, and the blank line and OK end the listing.
        later.feed("+CMGL: 2,\"REC READ\",\"222\",,\"26/03/01,08:31:00+04\"\r\nx\r\n\r\nOK\r\n");
        QCOMPARE(later.answers, 1);
        QCOMPARE(CommandTexts(later.appended), (QStringList{"AT+CMGD=2", "AT+CMGD=1"}));
    }

    // The periodic query empties the received text: the messages whose header was dropped stay
    // on the SIM for the next listing, none is registered twice.
    void clearedListingGivesOnlyWhatFollows()
    {
        GsmFeed feed(GsmCommands::periodicQuery(), 2);
        // The cut lies inside the first message's text, so clearing drops that message's header:
        // it is neither listed nor deleted.
        const qsizetype middle = twoMessages.indexOf("door");
        feed.feed(twoMessages.left(middle));
        feed.dialogue.clearRxText();
        QCOMPARE(feed.dialogue.rxText(), QString());
        feed.feed(twoMessages.mid(middle));
        QCOMPARE(DescribeAll(feed.messages),
                 QStringList{"2|602111222|BATTERY LOW|2026-03-01 08:30:00"});
        QCOMPARE(CommandTexts(feed.appended), QStringList{"AT+CMGD=2"});
    }

    void receiveEvent()
    {
        GsmDialogue dialogue(QStringLiteral("GSM1"));
        // A chunk that ends no line.
        dialogue.receive("\r\nRI", std::nullopt);
        const GsmReaction reaction = dialogue.receive("NG\r\n", std::nullopt);
        // The event shows the chunk's byte count and raw text, and after "=" the normalised
        // received text, which includes the earlier "\r\nRI".
        QCOMPARE(reaction.receiveEvent, QStringLiteral("  Receive [GSM1] (4): NG\r\n = RING\r"));
        // An empty chunk gives no event.
        QVERIFY(dialogue.receive(QByteArray(), GsmCommands::hangUp()).receiveEvent.isEmpty());
    }

    // A line without end never grows the text beyond its bound, and the dialogue goes on.
    void overlongLineIsBounded()
    {
        GsmFeed feed(GsmCommands::periodicQuery(), 0);
        // 100 chunks of 1000 bytes with no line break.
        for (int i = 0; i < 100; ++i)
            feed.feed(QByteArray(1000, 'x'));
        QCOMPARE(feed.dialogue.rxText().size(), GsmDialogue::MaxRxTextLength);
        feed.feed("\r\n+CREG: 0,1\r\n\r\nOK\r\n");
        QCOMPARE(feed.answers, 1);
        // The answer consumes the whole received text, leaving nothing behind.
        QVERIFY(feed.dialogue.rxText().isEmpty());

        // Many short lines: the oldest go first, whole.
        for (int i = 0; i < 1000; ++i)
            feed.feed("\r\n+CREG: 0,2\r\n");
        QVERIFY(feed.dialogue.rxText().size() <= GsmDialogue::MaxRxTextLength);
        // Dropping lines from the front leaves the kept text starting at a whole line, never at a
        // cut piece.
        QVERIFY(feed.dialogue.rxText().startsWith(QStringLiteral("+CREG: 0,2\r")));
    }

    void overlongSmsTextIsCut()
    {
        GsmFeed feed(GsmCommands::periodicQuery(), 2);
        // The text is three times the line bound; the message keeps the first MaxLineLength
        // characters, upper-cased.
        feed.feed("\r\n+CMGL: 1,\"REC READ\",\"111\",,\"26/03/01,08:30:00+04\"\r\n" +
                  QByteArray(3 * GsmSmsListing::MaxLineLength, 'y') + "\r\n\r\nOK\r\n");
        QCOMPARE(feed.messages.size(), 1);
        QCOMPARE(feed.messages[0].text, QString(GsmSmsListing::MaxLineLength, u'Y'));
    }

    void listingKeepsAtMostItsBound()
    {
        QByteArray stream = "\r\n";
        // Twenty entries beyond MaxMessages.
        for (int index = 1; index <= GsmSmsListing::MaxMessages + 20; ++index)
            stream += "+CMGL: " + QByteArray::number(index) + ",\"REC READ\",\"1\",\r\nx\r\n";
        GsmFeed feed(GsmCommands::periodicQuery(), 2);
        feed.feed(stream + "\r\nOK\r\n");
        QCOMPARE(feed.messages.size(), GsmSmsListing::MaxMessages);
        // Entries come out last first, so a first index of MaxMessages means the entries beyond
        // the bound were the ones dropped.
        QCOMPARE(feed.messages.first().index, QString::number(GsmSmsListing::MaxMessages));
        // Each kept message gets its own deletion.
        QCOMPARE(feed.appended.size(), GsmSmsListing::MaxMessages);
    }

    void applyToQueue()
    {
        // Deletions appended to the finished listing keep the queue going.
        QList<GsmCommand> commands = GsmCommands::periodicQuery();
        // Index 2 is the listing.
        int index = 2;
        GsmReaction listing;
        listing.answered = true;
        listing.commandsToAppend = {GsmCommands::deleteSms(QStringLiteral("3"))};
        // Called without the sent flag; the deletion is appended after the listing and becomes
        // current at index 3.
        QVERIFY(listing.applyTo(commands, index));
        QCOMPARE(index, 3);
        QCOMPARE(commands[index].Command, QStringLiteral("AT+CMGD=3"));
        // The last answer empties the queue.
        GsmReaction last;
        last.answered = true;
        // The deletion was the last command, so the queue empties, goes idle and nothing is due.
        QVERIFY(!last.applyTo(commands, index));
        QCOMPARE(index, -1);
        QVERIFY(commands.isEmpty());
        // An idle queue only collects.
        GsmReaction ring;
        ring.commandsToAppend = {GsmCommands::hangUp()};
        // An idle queue gets the hang-up appended, but stays at -1 and returns false, so nothing
        // is due yet.
        QVERIFY(!ring.applyTo(commands, index));
        QCOMPARE(index, -1);
        QCOMPARE(CommandTexts(commands), QStringList{"ATH"});
    }
};

QTEST_GUILESS_MAIN(TestGsmDialogue)
#include "tst_gsmdialogue.moc"
