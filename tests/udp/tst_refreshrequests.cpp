/*
 * Tests the request layer over real loopback sockets. Each workstation binds its own PC address on
 * one shared free port. Tests move time with ManualClock, call TmrSendRefreshTimer by hand, and
 * read each layer's postings from its udpRequestPosted spy. The cases cover the delayed sending of
 * refreshes to the others, the immediate sending of new records with a marked copy, and
 * deduplication of copies that come by datagram and through the database. They also cover merging,
 * order and bounding of waiting requests, rejection of forged payloads, and RefreshDataSet keeping
 * the current record of an SQLite query.
 */
#include "fixture_udp.h"

#include "RefreshDataSet.h"
#include "RefreshRequests.h"
#include "SqlDataSet.h"
#include "UdpRequest.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// PEERS for every workstation lists all three names, its own included.
const QString allPeers = QStringLiteral("PC1,PC2,PC3");
// The lines posted for a new record with key 17 in table Volani sent by PC1. Joined with CRLF they
// form the payload.
const QStringList newCall{"UDPREQUEST=REFRESH", "SRCCOMPUTER=PC1", "TABLENAME=Volani", "KEY=17",
                          "NEWRECORD=1"};
// The same request changed: no new record.
const QStringList changedCall{"UDPREQUEST=REFRESH", "SRCCOMPUTER=PC1", "TABLENAME=Volani",
                              "KEY=17"};
const QStringList afterScroll{"UDPREQUEST=AFTERSCROLL", "DATASET=AQbeUsers"};

// Reads the first argument of the given udpRequestPosted emission as the list of request lines.
QStringList postedAt(const QSignalSpy& spy, int index)
{
    return spy.at(index).at(0).toStringList();
}

} // namespace

class TestRefreshRequests : public QObject
{
    Q_OBJECT

private:
    // Set once in initTestCase and shared by every workstation of every test. Workstations are
    // told apart by address, not by port.
    quint16 port = 0;
    QTemporaryDir dir;
    QSqlDatabase db;

private slots:
    void initTestCase()
    {
        port = FreeUdpPort();
        // A named connection, so removeDatabase in cleanupTestCase can drop it after the handle is
        // reset.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refresh"));
        db.setDatabaseName(dir.filePath(QStringLiteral("Movexa.db")));
        QVERIFY(db.open());
    }

    void cleanupTestCase()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("refresh"));
    }

    void selfAtOnceOthersAfterFiveSeconds()
    {
        ManualClock clock;
        EventLines events;
        auto pc2 = StartWorkstation(QStringLiteral("PC2"), port, allPeers);
        auto pc3 = StartWorkstation(QStringLiteral("PC3"), port, allPeers);
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);

        // With the new-record flag false, the posted lines carry no NEWRECORD. PC1 posts its own
        // request at once and keeps it pending for the others.
        pc1->requests.SendRefreshRequest(QString(), QStringLiteral("Volani"), false, 17);
        QTRY_COMPARE(pc1->posted.size(), 1);
        QCOMPARE(postedAt(pc1->posted, 0), changedCall);
        QCOMPARE(pc1->requests.PendingRefreshes().size(), 1);

        // At exactly 5000 ms the request is still pending, so reaching the delay is not enough; it
        // has to be passed.
        clock.advanceMs(5000);
        pc1->requests.TmrSendRefreshTimer();
        QCOMPARE(pc1->requests.PendingRefreshes().size(), 1);
        // Nothing went to PC2 yet: a request sent now arrives first.
        pc1->cast.SendDatagram(QStringLiteral("PC2"), afterScroll.join("\r\n"),
                               CastKind::Singlecast);
        QTRY_COMPARE(pc2->posted.size(), 1);
        QCOMPARE(postedAt(pc2->posted, 0), afterScroll);

        // One more millisecond, at 5001 ms, sends it. The pending list empties, and PC2 and PC3
        // each post it once.
        clock.advanceMs(1);
        pc1->requests.TmrSendRefreshTimer();
        QVERIFY(pc1->requests.PendingRefreshes().isEmpty());
        QTRY_COMPARE(pc2->posted.size(), 2);
        QCOMPARE(postedAt(pc2->posted, 1), changedCall);
        QTRY_COMPARE(pc3->posted.size(), 1);
        QCOMPARE(postedAt(pc3->posted, 0), changedCall);
        // The send is also logged once as an event line that quotes the whole payload.
        QTRY_COMPARE(events.lines.size(), 1);
        QCOMPARE(events.lines.first(),
                 QStringLiteral("TmrSendRefresh: \"") + changedCall.join("\r\n") + u'"');

        // The others' copy does not come back to PC1: its next own request is its second.
        pc1->requests.SendAfterScrollRequest(QStringLiteral("AQbeUsers"));
        QTRY_COMPARE(pc1->posted.size(), 2);
        QCOMPARE(postedAt(pc1->posted, 1), afterScroll);
    }

    // A new record goes to the others at once as well, marked so that the copy that follows
    // for workstations of earlier versions is not handled again.
    void newRecordReachesOthersAtOnceAndOnce()
    {
        ManualClock clock;
        auto pc2 = StartWorkstation(QStringLiteral("PC2"), port, allPeers);
        auto pc3 = StartWorkstation(QStringLiteral("PC3"), port, allPeers);
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);

        // With the new-record flag true, all three post newCall without waiting for the timer. PC1
        // still keeps it pending for the later copy.
        pc1->requests.SendRefreshRequest(QString(), QStringLiteral("Volani"), true, 17);
        QTRY_COMPARE(pc1->posted.size(), 1);
        QCOMPARE(postedAt(pc1->posted, 0), newCall);
        QTRY_COMPARE(pc2->posted.size(), 1);
        QCOMPARE(postedAt(pc2->posted, 0), newCall);
        QTRY_COMPARE(pc3->posted.size(), 1);
        QCOMPARE(postedAt(pc3->posted, 0), newCall);
        QCOMPARE(pc1->requests.PendingRefreshes().size(), 1);
        QCOMPARE(pc1->requests.PendingRefreshes().first().text, newCall.join("\r\n"));

        // The later copy leaves here, when the timer runs after OthersDelayMs.
        clock.advanceMs(RefreshRequests::OthersDelayMs);
        pc1->requests.TmrSendRefreshTimer();
        QVERIFY(pc1->requests.PendingRefreshes().isEmpty());
        // The later copy arrives before this request and is dropped.
        pc1->cast.SendDatagram(QStringLiteral("PC2"), afterScroll.join("\r\n"),
                               CastKind::Singlecast);
        QTRY_COMPARE(pc2->posted.size(), 2);
        QCOMPARE(postedAt(pc2->posted, 1), afterScroll);
        // PC2 counts the later copy as a duplicate, and its postings grow only by the after-scroll
        // request.
        QCOMPARE(pc2->requests.duplicateRequests(), quint64(1));
        // QTRY is used because PC3 has no later request to wait on, so its duplicate may still be
        // on its way.
        QTRY_COMPARE(pc3->requests.duplicateRequests(), quint64(1));
        QCOMPARE(pc3->posted.size(), 1);
        QCOMPARE(pc1->posted.size(), 1);
    }

    // However the copies of one new record arrive (by datagram or through the database, the
    // early one or the later one, some lost), the record is handled once.
    void newRecordCopiesAreHandledOnce_data()
    {
        // Each entry reads "way:copy". database entries go through DatabaseRequestReceived, and
        // datagram entries go through UdpRequestReceived.
        QTest::addColumn<QStringList>("arrivals"); // way:copy, "early" marked COPYFOLLOWS
        QTest::newRow("early, later") << QStringList{"datagram:early", "datagram:later"};
        QTest::newRow("both ways")
            << QStringList{"datagram:early", "database:early", "datagram:later", "database:later"};
        QTest::newRow("early datagram lost")
            << QStringList{"database:early", "datagram:later", "database:later"};
        QTest::newRow("early database late")
            << QStringList{"datagram:later", "database:early", "database:later"};
        QTest::newRow("early copy lost") << QStringList{"datagram:later", "database:later"};
        QTest::newRow("later copy first") << QStringList{"datagram:later", "datagram:early"};
        // Only the unmarked copy arrives, with no COPYFOLLOWS announcing it. It must be posted
        // once with no duplicate counted.
        QTest::newRow("earlier version") << QStringList{"datagram:later"};
    }
    void newRecordCopiesAreHandledOnce()
    {
        QFETCH(QStringList, arrivals);
        ManualClock clock;
        Workstation pc2(QStringLiteral("PC2"), port, allPeers);
        for (const QString& arrival : arrivals) {
            // early copies are newCall marked by WithCopyFollows, and later copies are newCall
            // unchanged.
            const QString text = arrival.endsWith(QLatin1String("early"))
                                     ? UdpRequest::WithCopyFollows(newCall.join("\r\n"))
                                     : newCall.join("\r\n");
            if (arrival.startsWith(QLatin1String("datagram")))
                pc2.requests.UdpRequestReceived(QStringLiteral("PC1"), text);
            else
                pc2.requests.DatabaseRequestReceived(QStringLiteral("PC1"), text);
            // Arrivals are 1 s apart, so deduplication must hold across that spacing.
            clock.advanceMs(1000);
        }
        QTRY_COMPARE(pc2.posted.size(), 1);
        QCOMPARE(postedAt(pc2.posted, 0), newCall);
        // Events are processed once more after the first posting, so a second posting arriving
        // late would be caught.
        QCoreApplication::processEvents();
        QCOMPARE(pc2.posted.size(), 1);
        // Every arrival after the first counts as a duplicate: "both ways" has 4 arrivals and 3
        // duplicates.
        QCOMPARE(pc2.requests.duplicateRequests(), quint64(arrivals.size() - 1));
    }

    void youngerRequestsWait()
    {
        ManualClock clock;
        auto pc2 = StartWorkstation(QStringLiteral("PC2"), port, allPeers);
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        // Errors (key 1) is sent at 0 ms and AQbeKlienti (key 2) at 3000 ms. At 5001 ms only the
        // first is old enough, so key 2 stays pending.
        pc1->requests.SendRefreshRequest(QString(), QStringLiteral("Errors"), false, 1);
        clock.advanceMs(3000);
        pc1->requests.SendRefreshRequest(QStringLiteral("AQbeKlienti"), QString(), false, 2);
        clock.advanceMs(2001);
        pc1->requests.TmrSendRefreshTimer();
        QCOMPARE(pc1->requests.PendingRefreshes().size(), 1);
        QCOMPARE(UdpRequest::Value(pc1->requests.PendingRefreshes().first().text.split("\r\n"),
                                   QStringLiteral("KEY")),
                 QStringLiteral("2"));
        QTRY_COMPARE(pc2->posted.size(), 1);
        // At 8001 ms the second request is 5001 ms old and goes out as PC2's second posting.
        clock.advanceMs(3000);
        pc1->requests.TmrSendRefreshTimer();
        QVERIFY(pc1->requests.PendingRefreshes().isEmpty());
        QTRY_COMPARE(pc2->posted.size(), 2);
        QCOMPARE(UdpRequest::Value(postedAt(pc2->posted, 1), QStringLiteral("DATASET")),
                 QStringLiteral("AQbeKlienti"));
    }

    // Workstations on one server database get each request to the others also through it: a
    // copy that came the other way already is not handled again, also when the same record
    // is announced twice; a copy that never comes does not swallow a later request.
    void requestComingBothWaysIsHandledOnce()
    {
        ManualClock clock;
        EventLines events;
        auto pc2 = StartWorkstation(QStringLiteral("PC2"), port, allPeers);
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        QStringList throughDatabase;
        // Texts bound for the other path are collected here instead of being sent, so the test
        // decides when PC2 receives each copy.
        pc1->requests.setDatabaseChannel(
            [&throughDatabase](const QString& text) { throughDatabase << text; });
        const auto announce = [&] {
            pc1->requests.SendRefreshRequest(QString(), QStringLiteral("Volani"), false, 17);
            clock.advanceMs(RefreshRequests::OthersDelayMs);
            pc1->requests.TmrSendRefreshTimer();
        };
        // A short wait that gives a wrongly posted duplicate time to arrive before the count is
        // checked.
        const auto settle = [] { QTest::qWait(100); };

        announce();
        QCOMPARE(throughDatabase.size(), 1);
        QTRY_COMPARE(pc2->posted.size(), 1);
        // The database copy comes after the datagram copy, so it is counted as a duplicate and not
        // posted.
        pc2->requests.DatabaseRequestReceived(QStringLiteral("PC1"), throughDatabase.takeFirst());
        settle();
        QCOMPARE(pc2->posted.size(), 1);
        QCOMPARE(pc2->requests.duplicateRequests(), quint64(1));

        // The same record again, the database's copy first this time.
        announce();
        // This time the database copy comes first and is posted. The datagram sent by the timer
        // becomes the second duplicate.
        pc2->requests.DatabaseRequestReceived(QStringLiteral("PC1"), throughDatabase.takeFirst());
        QTRY_COMPARE(pc2->posted.size(), 2);
        QCOMPARE(postedAt(pc2->posted, 1), changedCall);
        settle();
        QCOMPARE(pc2->posted.size(), 2);
        QCOMPARE(pc2->requests.duplicateRequests(), quint64(2));

        // Only the database's copy came; long after, the same request by datagram is new.
        pc2->requests.DatabaseRequestReceived(QStringLiteral("PC1"), changedCall.join("\r\n"));
        QTRY_COMPARE(pc2->posted.size(), 3);
        clock.advanceMs(RefreshRequests::OtherWayWindowMs + 1);
        pc1->cast.SendDatagram(QStringLiteral("PC2"), changedCall.join("\r\n"),
                               CastKind::Singlecast);
        QTRY_COMPARE(pc2->posted.size(), 4);

        // Its own request coming back through the database is not handled twice.
        QStringList own = changedCall;
        own[1] = QStringLiteral("SRCCOMPUTER=PC2");
        pc2->requests.DatabaseRequestReceived(QStringLiteral("PC2"), own.join("\r\n"));
        settle();
        QCOMPARE(pc2->posted.size(), 4);
    }

    void aloneWorkstationRefreshesItself()
    {
        ManualClock clock;
        // With empty PEERS, the peer list holds only its own name. Its requests are still posted
        // locally, and the pending list empties when the timer runs.
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, QString());
        pc1->requests.SendRefreshRequest(QString(), QStringLiteral("Services"), true, 9);
        QTRY_COMPARE(pc1->posted.size(), 1);
        clock.advanceMs(6000);
        pc1->requests.TmrSendRefreshTimer();
        QVERIFY(pc1->requests.PendingRefreshes().isEmpty());
        pc1->requests.SendAfterScrollRequest(QStringLiteral("AQbeUsers"));
        QTRY_COMPARE(pc1->posted.size(), 2);
        QCOMPARE(postedAt(pc1->posted, 1), afterScroll);
        QCOMPARE(pc1->cast.peerList().names(), QStringList{"PC1"});
    }

    void withoutNetworkItStillRefreshesItself()
    {
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        // A second PC1 on the same address and port cannot start. Its request layer still posts
        // its own request at once and keeps it pending.
        Workstation twin(QStringLiteral("PC1"), port, allPeers);
        QVERIFY(!twin.cast.Start());
        twin.requests.SendRefreshRequest(QString(), QStringLiteral("Volani"), true, 17);
        QTRY_COMPARE(twin.posted.size(), 1);
        QCOMPARE(postedAt(twin.posted, 0), newCall);
        QCOMPARE(twin.requests.PendingRefreshes().size(), 1);
    }

    void requestIsPostedAfterTheHandlerReturns()
    {
        Workstation pc1(QStringLiteral("PC1"), port, allPeers);
        // The spy is empty right after the call, so posting happens from the event loop and not
        // inside UdpRequestReceived.
        pc1.requests.UdpRequestReceived(QStringLiteral("PC2"), newCall.join("\r\n"));
        QVERIFY(pc1.posted.isEmpty());
        QTRY_COMPARE(pc1.posted.size(), 1);
        QCOMPARE(postedAt(pc1.posted, 0), newCall);
    }

    // Equal requests waiting are one; this computer's own go first; the queue of the others'
    // requests is bounded.
    void waitingRequestsAreMergedOwnFirst()
    {
        Workstation pc1(QStringLiteral("PC1"), port, allPeers);
        const auto refresh = [](qint64 key) {
            return UdpRequest::BuildRefresh(QStringLiteral("PC2"), {}, QStringLiteral("Volani"),
                                            false, key);
        };
        // The five equal requests from PC2 wait as one, refresh(2) differs, and PC1's newCall is a
        // third. That gives 3 waiting and 4 merged.
        for (int i = 0; i < 5; ++i)
            pc1.requests.UdpRequestReceived(QStringLiteral("PC2"), refresh(1));
        pc1.requests.UdpRequestReceived(QStringLiteral("PC2"), refresh(2));
        pc1.requests.UdpRequestReceived(QStringLiteral("PC1"), newCall.join("\r\n"));
        QCOMPARE(pc1.requests.waitingRequests(), qsizetype(3));
        QCOMPARE(pc1.requests.mergedRequests(), quint64(4));
        QTRY_COMPARE(pc1.posted.size(), 3);
        // PC1's own request is posted first, although it arrived last.
        QCOMPARE(postedAt(pc1.posted, 0), newCall);
        QCOMPARE(postedAt(pc1.posted, 1), refresh(1).split("\r\n"));
        QCOMPARE(postedAt(pc1.posted, 2), refresh(2).split("\r\n"));

        // Posted, a request is new work again.
        pc1.requests.UdpRequestReceived(QStringLiteral("PC2"), refresh(1));
        const qsizetype bound = RefreshRequests::MaxWaitingRequests;
        // Together with refresh(1), this is bound + 1 waiting requests from PC2. One is dropped,
        // and the waiting count stays at the bound.
        for (qint64 key = 100; key < 100 + bound; ++key)
            pc1.requests.UdpRequestReceived(QStringLiteral("PC2"), refresh(key));
        QCOMPARE(pc1.requests.waitingRequests(), bound);
        QCOMPARE(pc1.requests.droppedRequests(), quint64(1));
        // PC1's own request does not count against the bound, so waiting rises to bound + 1.
        pc1.requests.UdpRequestReceived(QStringLiteral("PC1"), refresh(5));
        QCOMPARE(pc1.requests.waitingRequests(), bound + 1);
        // This computer's first.
        QTRY_VERIFY(pc1.posted.size() > 3);
        QCOMPARE(postedAt(pc1.posted, 3), refresh(5).split("\r\n"));
        // The total is the 3 earlier postings, the bound requests from others and the 1 own
        // request.
        QTRY_COMPARE(pc1.posted.size(), 3 + bound + 1);
    }

    void forgedRequestsGoNoFurther_data()
    {
        QTest::addColumn<QByteArray>("payload");
        // Each payload must be received but never posted. The cases are an unknown table, no KEY,
        // a KEY with trailing text, a COPYFOLLOWS with another value, and bare words.
        QTest::newRow("unknown table") << QByteArray("UDPREQUEST=REFRESH\r\nTABLENAME=Mobily\r\n"
                                                     "KEY=1\r\nNEWRECORD=1");
        QTest::newRow("missing key") << QByteArray("UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\n"
                                                   "NEWRECORD=1");
        QTest::newRow("key with text")
            << QByteArray("UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\nKEY=1; DELETE FROM Volani");
        QTest::newRow("copy mark with another value")
            << QByteArray("UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\nKEY=1\r\nNEWRECORD=1\r\n"
                          "COPYFOLLOWS=2");
        QTest::newRow("starting") << QByteArray("starting");
        QTest::newRow("stopping") << QByteArray("stopping");
    }
    void forgedRequestsGoNoFurther()
    {
        QFETCH(QByteArray, payload);
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        const QHostAddress pc2 = TestAddress(QStringLiteral("PC2"));
        // The datagram is framed by hand as a kind line, a sender line, the payload and a closing
        // CRLF, and sent from PC2's address.
        SendRaw("singlecast\r\nPC2\r\n" + payload + "\r\n", pc2, TestAddress("PC1"), port);
        const QByteArray valid = "UDPREQUEST=AFTERSCROLL\r\nDATASET=AQbeUsers";
        SendRaw("singlecast\r\nPC2\r\n" + valid + "\r\n", pc2, TestAddress("PC1"), port);
        // The channel receives both datagrams, but only the valid one is posted. Processing events
        // again makes sure no second posting follows.
        QTRY_COMPARE(pc1->received.size(), 2);
        QTRY_COMPARE(pc1->posted.size(), 1);
        QCOMPARE(postedAt(pc1->posted, 0), afterScroll);
        QCoreApplication::processEvents();
        QCOMPARE(pc1->posted.size(), 1);
    }

    void refreshDataSetKeepsTheRecord()
    {
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE Klienti (IdKlient INTEGER PRIMARY KEY, Firma TEXT)"));
        QVERIFY(query.exec("INSERT INTO Klienti VALUES (1, 'B'), (2, 'D'), (3, 'F')"));
        SqlDataSet dataSet;
        dataSet.setConnection(db);
        dataSet.setStatement(QStringLiteral("SELECT IdKlient, Firma FROM Klienti ORDER BY Firma"));

        // Closed: opened only when asked.
        QCOMPARE(RefreshDataSet(dataSet, -1, false), -1);
        QVERIFY(!dataSet.isOpen());
        QCOMPARE(RefreshDataSet(dataSet, -1, true), 0);
        QVERIFY(dataSet.isOpen());

        // Row 1 is client 2; a new client sorting first moves it to row 2.
        QVERIFY(query.exec("INSERT INTO Klienti VALUES (4, 'A')"));
        // Ordered by Firma the rows are A(4), B(1), D(2) and F(3), so client 2 moves from row 1 to
        // row 2.
        QCOMPARE(RefreshDataSet(dataSet, 1, false), 2);
        QCOMPARE(dataSet.value(2, QStringLiteral("IdKlient")).toInt(), 2);

        // While a row is edited nothing is reloaded.
        QVERIFY(query.exec("INSERT INTO Klienti VALUES (5, 'C')"));
        // With the fourth argument true, nothing is reloaded. The row count stays 4 although the
        // table holds 5, and row 2 is returned unchanged.
        QCOMPARE(RefreshDataSet(dataSet, 2, false, true), 2);
        QCOMPARE(dataSet.rowCount(), 4);

        // The record is gone: the first row.
        QVERIFY(query.exec("DELETE FROM Klienti WHERE IdKlient = 2"));
        // After the reload the rows are A, B, C and F, so client 2 is gone and row 0 is returned.
        QCOMPARE(RefreshDataSet(dataSet, 2, false), 0);
        QCOMPARE(dataSet.rowCount(), 4);

        // No current row: reloaded, first row.
        QVERIFY(query.exec("DELETE FROM Klienti"));
        // With no current row the set is reloaded and stays open; the empty table gives -1.
        QCOMPARE(RefreshDataSet(dataSet, -1, false), -1);
        QVERIFY(dataSet.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestRefreshRequests)
#include "tst_refreshrequests.moc"
