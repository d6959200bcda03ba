// The safety net under the announcements of new emergency calls: a call written by a
// workstation that died before announcing it (or whose datagram was lost) is announced here
// after the grace time, once; announced calls and calls older than the start are not.

#include "fixture_dispatcher.h"

#include "Clock.h"
#include "NewCallWatch.h"
#include "RefreshRequests.h"
#include "TDmMain.h"
#include "UdpRequest.h"

#include <QSignalSpy>
#include <QtTest>

class TestNewCallWatch : public QObject
{
    Q_OBJECT

    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(3, 0), Qt::UTC);

    qint64 writeCall(DispatcherFixture& fixture)
    {
        fixture.dm().ExecuteSql(
            QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, CasPrijmu) VALUES (1, 1, 3)"));
        return fixture.scalar(QStringLiteral("SELECT Max(IdVolani) FROM Volani")).toLongLong();
    }

    void announce(DispatcherFixture& fixture, qint64 key)
    {
        RefreshRequests* requests = fixture.dm().refreshRequests();
        requests->UdpRequestReceived(QStringLiteral("PC2"),
                                     UdpRequest::BuildRefresh(QStringLiteral("PC2"), QString(),
                                                              QStringLiteral("Volani"), true, key));
    }

    // The keys of the new-call requests handed on to the window (this computer's own first).
    static QList<qint64> postedKeys(const QSignalSpy& spy)
    {
        QList<qint64> keys;
        for (const QList<QVariant>& signal : spy) {
            const QStringList request = signal.at(0).toStringList();
            if (UdpRequest::Value(request, QStringLiteral("TABLENAME")) ==
                    QLatin1String("Volani") &&
                !UdpRequest::Value(request, QStringLiteral("NEWRECORD")).isEmpty())
                keys << UdpRequest::Value(request, QStringLiteral("KEY")).toLongLong();
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

private slots:
    void init()
    {
        Clock::setSource([this] { return now; });
    }
    void cleanup() { Clock::resetSource(); }

    void unannouncedCallsAreAnnouncedOnceAfterTheGrace()
    {
        DispatcherFixture fixture;
        const qint64 before = writeCall(fixture); // there before the start: not new
        fixture.dm().StartSynchronisation();
        NewCallWatch watch(fixture.dm(), *fixture.dm().refreshRequests());
        watch.start();
        QCOMPARE(watch.newestKnown(), before);
        QSignalSpy posted(fixture.dm().refreshRequests(), &RefreshRequests::udpRequestPosted);

        const qint64 lost = writeCall(fixture);      // its writer died before announcing it
        const qint64 announced = writeCall(fixture); // announced in time...
        announce(fixture, announced); // ...before a reading got to either: lost is not skipped
        QTRY_COMPARE(postedKeys(posted), QList<qint64>{announced});
        watch.Check();
        const qint64 alsoLost = writeCall(fixture); // its datagram was lost on the way
        now = now.addMSecs(NewCallWatch::GraceMs - 1);
        watch.Check();
        QCoreApplication::processEvents();
        QCOMPARE(postedKeys(posted), QList<qint64>{announced}); // nothing before the grace

        now = now.addMSecs(1);
        watch.Check();
        QTRY_COMPARE(postedKeys(posted), (QList<qint64>{lost, announced}));
        now = now.addMSecs(NewCallWatch::GraceMs);
        watch.Check();
        QTRY_COMPARE(postedKeys(posted), (QList<qint64>{lost, announced, alsoLost}));

        // Never again, also after much more time.
        now = now.addSecs(600);
        watch.Check();
        QCoreApplication::processEvents();
        QCOMPARE(postedKeys(posted), (QList<qint64>{lost, announced, alsoLost}));
    }
};

QTEST_MAIN(TestNewCallWatch)
#include "tst_newcallwatch.moc"
