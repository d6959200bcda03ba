// Escalation of open emergency calls with three workstations on loopback addresses (PC1 with
// the line, PC2 its target, PC3), one database and the program clock moved by hand.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"
#include "fixture_udp.h"

#include "CallActions.h"
#include "CallEscalation.h"
#include "CallList.h"
#include "CallRescue.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "TDmMain.h"
#include "UdpRequest.h"

#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <memory>

namespace {

constexpr qint64 MinuteMs = 60000;
// Datagrams on loopback arrive within this; only used to see that nothing came.
constexpr int QuietMs = 400;
const QStringList Computers = {QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3")};

struct Station
{
    Station(TDmMain& dm, const QString& name, quint16 port, int user)
        : user(user), workstation(StartWorkstation(name, port, Computers.join(u','))),
          escalation(dm, workstation->requests, [this] { return this->user; }),
          alerts(&escalation, &CallEscalation::escalated),
          releases(&escalation, &CallEscalation::released)
    {
        QObject::connect(&workstation->requests, &RefreshRequests::udpRequestPosted, &escalation,
                         &CallEscalation::RequestReceived);
    }

    int user; // logged in here; 0 nobody
    std::unique_ptr<Workstation> workstation;
    CallEscalation escalation;
    QSignalSpy alerts;
    QSignalSpy releases;
};

} // namespace

class TestEscalation : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<DispatcherFixture> db;
    std::map<QString, std::unique_ptr<Station>> stations;
    quint16 port = 0;
    int line = 0;
    int lift = 0;
    int operatorId = 0; // logged in at PC1 and PC3

    Station& at(const QString& name) { return *stations.at(name); }

    // Every workstation runs its watch, as its timer would.
    void checkAll()
    {
        for (auto& [name, station] : stations)
            QVERIFY2(station->escalation.Check(), qPrintable(name));
    }

    // The alerts each workstation has had, as "count" per call; waits until expected came,
    // then a little longer for anything more.
    void verifyAlerts(const std::map<QString, QList<int>>& expected, qint64 call)
    {
        for (const auto& [name, counts] : expected)
            QTRY_COMPARE_WITH_TIMEOUT(at(name).alerts.size(), counts.size(), 5000);
        QTest::qWait(QuietMs);
        for (const auto& [name, counts] : expected) {
            QList<int> got;
            for (const QList<QVariant>& alert : std::as_const(at(name).alerts)) {
                QCOMPARE(alert.at(0).toLongLong(), call);
                got << alert.at(1).toInt();
            }
            QCOMPARE(got, counts);
        }
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<DispatcherFixture>();
        LiftGlobal::LocalComputerName = QStringLiteral("PC1");
        line = AlarmRows::addLine(*db, "PC1", "PC2");
        lift = AlarmRows::addLiftWithClient(*db, "123456789", "Brno", "Firma a.s.");
        port = FreeUdpPort();
        operatorId = db->scalar(QStringLiteral("SELECT Min(IdUser) FROM Users")).toInt();
    }
    void cleanupTestCase() { db.reset(); }

    void init()
    {
        clock = std::make_unique<ManualClock>();
        db->dm().ExecuteSql(QStringLiteral("DELETE FROM Volani"));
        db->dm().ExecuteSql(QStringLiteral("DELETE FROM CallActions"));
        // PC2's operator is away: nobody is logged in there.
        for (const QString& name : Computers)
            stations.emplace(
                name, std::make_unique<Station>(db->dm(), name, port,
                                                name != QLatin1String("PC2") ? operatorId : 0));
    }
    void cleanup()
    {
        stations.clear();
        clock.reset();
    }

    void openCallEscalatesToEveryLoggedInWorkstation_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("minutes");
        QTest::newRow("default 3 minutes") << QString() << 3;
        QTest::newRow("5 minutes") << QStringLiteral("5") << 5;
    }
    void openCallEscalatesToEveryLoggedInWorkstation()
    {
        QFETCH(QString, setting);
        QFETCH(int, minutes);
        db->dm().SetSetting(QStringLiteral("ESCALATEMINUTES"), setting);
        const qint64 call = AlarmRows::addCall(*db, line, lift, DayNumber::now());

        clock->advanceMs(minutes * MinuteMs - 1000);
        checkAll();
        verifyAlerts({{"PC1", {}}, {"PC2", {}}, {"PC3", {}}}, call);
        QVERIFY(!at("PC3").escalation.isEscalated(call));

        clock->advanceMs(1000);
        checkAll();
        verifyAlerts({{"PC1", {1}}, {"PC2", {}}, {"PC3", {1}}}, call);
        // PC2's list shows it escalated even with nobody there to alert.
        for (const QString& name : Computers)
            QVERIFY2(at(name).escalation.isEscalated(call), qPrintable(name));

        // Nothing more until the next interval has passed, then once more.
        clock->advanceMs(minutes * MinuteMs - 1000);
        checkAll();
        clock->advanceMs(1000);
        checkAll();
        checkAll();
        verifyAlerts({{"PC1", {1, 2}}, {"PC2", {}}, {"PC3", {1, 2}}}, call);
    }

    void resolvedCallDoesNotEscalate()
    {
        const qint64 call = AlarmRows::addCall(*db, line, lift, DayNumber::now());
        clock->advanceMs(2 * MinuteMs);
        db->dm().ExecuteSql(QStringLiteral("UPDATE Volani SET CasVyrizeni = ? WHERE IdVolani = ?"),
                            {DayNumber::now(), call});
        clock->advanceMs(30 * MinuteMs);
        checkAll();
        verifyAlerts({{"PC1", {}}, {"PC2", {}}, {"PC3", {}}}, call);
    }

    // A call taken before its delay never escalates; one taken after its first escalation
    // escalates no more, and an escalation of it that is still on its way alerts nobody.
    void takenCallDoesNotEscalate_data()
    {
        QTest::addColumn<int>("takenAfterMinutes");
        QTest::addColumn<QList<int>>("alerts");
        QTest::newRow("taken within the delay") << 2 << QList<int>{};
        QTest::newRow("taken after one escalation") << 4 << QList<int>{1};
    }
    void takenCallDoesNotEscalate()
    {
        QFETCH(int, takenAfterMinutes);
        QFETCH(QList<int>, alerts);
        db->dm().SetSetting(QStringLiteral("ESCALATEMINUTES"), QStringLiteral("3"));
        // Without the watch over taken calls (below).
        db->dm().SetSetting(QStringLiteral("TAKENMINUTES"), QStringLiteral("0"));
        const qint64 call = AlarmRows::addCall(*db, line, lift, DayNumber::now());
        for (int minute = 1; minute <= takenAfterMinutes; ++minute) {
            clock->advanceMs(MinuteMs);
            checkAll();
        }
        // What was escalated before the taking has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(at("PC3").alerts.size(), alerts.size(), 5000);
        LiftGlobal::CurrentUserId =
            db->scalar(QStringLiteral("SELECT Min(IdUser) FROM Users")).toInt();
        QCOMPARE(CallRescue::Take(db->dm(), call, 0), CallRescue::TakeResult::Taken);
        LiftGlobal::CurrentUserId = -1;
        for (int i = 0; i < 4; ++i) {
            clock->advanceMs(3 * MinuteMs);
            checkAll();
        }
        verifyAlerts({{"PC1", alerts}, {"PC2", {}}, {"PC3", alerts}}, call);
        CallEscalation& pc3 = at("PC3").escalation;
        QVERIFY(!pc3.isEscalated(call));
        QVERIFY(
            pc3.RequestReceived(*UdpRequest::Parse(UdpRequest::BuildEscalation("PC1", call, 2))));
        QVERIFY(!pc3.isEscalated(call));
        QCOMPARE(at("PC3").alerts.size(), alerts.size());
    }

    void takeAsOperator(qint64 call)
    {
        LiftGlobal::CurrentUserId = operatorId;
        QCOMPARE(CallRescue::Take(db->dm(), call, 0), CallRescue::TakeResult::Taken);
        LiftGlobal::CurrentUserId = -1;
    }

    // A taken call alerts again when its rescue has not moved for TAKENMINUTES (default 5):
    // counted from the taking, then from each step.
    void takenCallWithoutAStepAlertsAgain()
    {
        db->dm().SetSetting(QStringLiteral("TAKENMINUTES"), QString());
        const qint64 call = AlarmRows::addCall(*db, line, lift, DayNumber::now());
        clock->advanceMs(MinuteMs);
        takeAsOperator(call);
        clock->advanceMs(5 * MinuteMs - 1000);
        checkAll();
        verifyAlerts({{"PC1", {}}, {"PC2", {}}, {"PC3", {}}}, call);
        clock->advanceMs(1000);
        checkAll();
        verifyAlerts({{"PC1", {1}}, {"PC2", {}}, {"PC3", {1}}}, call);
        QVERIFY(at("PC3").alerts.first().at(2).toBool());

        // A step two minutes later: the next alert is five minutes after it.
        clock->advanceMs(2 * MinuteMs);
        LiftGlobal::CurrentUserId = operatorId;
        CallRescue::RecordStep(db->dm(), call, CallActions::Action::TechnicianDispatched,
                               DayNumber::now(), QStringLiteral("Jan, 603111222"));
        LiftGlobal::CurrentUserId = -1;
        clock->advanceMs(4 * MinuteMs);
        checkAll();
        verifyAlerts({{"PC1", {1}}, {"PC2", {}}, {"PC3", {1}}}, call);
        clock->advanceMs(MinuteMs);
        checkAll();
        checkAll();
        verifyAlerts({{"PC1", {1, 1}}, {"PC2", {}}, {"PC3", {1, 1}}}, call);
        QCOMPARE(CallRescue::TakerOf(db->dm(), call).idUser, operatorId);
    }

    // A call whose taker is gone goes back to nobody, with its CallActions row, and alerts at
    // once, long before its escalation delay. The line's workstation PC1 watches it while it
    // runs; when PC1 is gone, PC2 (first by name of the live ones) does.
    void callOfAGoneTakerIsReleasedAndAlerts_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("watcher");
        QTest::addColumn<int>("reason");
        QTest::newRow("taker logged out") << QStringLiteral("logout") << "PC1" << 1251;
        QTest::newRow("taker's workstation stopped") << QStringLiteral("stop") << "PC2" << 1253;
        QTest::newRow("taker's workstation silent") << QStringLiteral("silent") << "PC2" << 1252;
    }
    void callOfAGoneTakerIsReleasedAndAlerts()
    {
        QFETCH(QString, how);
        QFETCH(QString, watcher);
        QFETCH(int, reason);
        db->dm().SetSetting(QStringLiteral("TAKENMINUTES"), QString());
        const qint64 call = AlarmRows::addCall(*db, line, lift, DayNumber::now());
        clock->advanceMs(20000);
        takeAsOperator(call);
        checkAll();
        verifyAlerts({{"PC1", {}}, {"PC2", {}}, {"PC3", {}}}, call);

        QStringList running = Computers;
        if (how == QLatin1String("logout")) {
            at("PC1").user = 0;
        } else {
            if (how == QLatin1String("stop"))
                stations.erase(QStringLiteral("PC1"));
            running.removeOne(QStringLiteral("PC1"));
        }
        // Time passes in steps, as the others keep beating; PC1, when silent, does not.
        for (int step = 0; step < 3; ++step) {
            clock->advanceMs(25000);
            for (const QString& name : std::as_const(running))
                QVERIFY(at(name).escalation.Check());
        }
        const CallRescue::Taker taker = CallRescue::TakerOf(db->dm(), call);
        QVERIFY(!taker.taken());
        QCOMPARE(taker.time, 0.0);
        const QList<CallActions::Entry> actions =
            CallActions::ForRecord(db->dm(), QStringLiteral("Volani"), call);
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.last().action, QStringLiteral("released"));
        QCOMPARE(actions.last().idUser, 0);
        // Released by the watcher alone.
        for (const QString& name : std::as_const(running))
            QCOMPARE(at(name).releases.size(), name == watcher ? 1 : 0);
        QVERIFY2(actions.last().detail.endsWith(GetMsg(reason)), qPrintable(actions.last().detail));
        // One alert, where somebody is logged in, though the call is younger than its delay.
        if (how == QLatin1String("logout"))
            verifyAlerts({{"PC1", {}}, {"PC2", {}}, {"PC3", {1}}}, call);
        else
            verifyAlerts({{"PC2", {}}, {"PC3", {1}}}, call);
        QVERIFY(!at("PC3").alerts.first().at(2).toBool());
    }

    // A workstation nobody has heard of yet (an earlier version, or one whose first beat is
    // still to come) keeps its taker's call for its first minute; then it counts as gone.
    void takerAtAWorkstationNotHeardOfKeepsTheCallForAMinute()
    {
        db->dm().SetSetting(QStringLiteral("TAKENMINUTES"), QStringLiteral("0"));
        const qint64 call = AlarmRows::addCall(*db, line, lift, DayNumber::now());
        LiftGlobal::LocalComputerName = QStringLiteral("PC9");
        takeAsOperator(call);
        LiftGlobal::LocalComputerName = QStringLiteral("PC1");
        for (int step = 0; step < 2; ++step) {
            checkAll();
            clock->advanceMs(25000);
        }
        checkAll();
        QCOMPARE(CallRescue::TakerOf(db->dm(), call).idUser, operatorId);
        clock->advanceMs(25000);
        checkAll();
        QCOMPARE(CallRescue::TakerOf(db->dm(), call).idUser, 0);
        QVERIFY(CallActions::ForRecord(db->dm(), QStringLiteral("Volani"), call)
                    .last()
                    .detail.endsWith(QStringLiteral(", PC9: pracoviště neodpovídá")));
        verifyAlerts({{"PC1", {1}}, {"PC2", {}}, {"PC3", {1}}}, call);
        db->dm().SetSetting(QStringLiteral("TAKENMINUTES"), QString());
    }

    void escalationOffNeverEscalates()
    {
        db->dm().SetSetting(QStringLiteral("ESCALATEMINUTES"), QStringLiteral("0"));
        const qint64 call = AlarmRows::addCall(*db, line, lift, DayNumber::now());
        for (int i = 0; i < 4; ++i) {
            clock->advanceMs(60 * MinuteMs);
            checkAll();
        }
        verifyAlerts({{"PC1", {}}, {"PC2", {}}, {"PC3", {}}}, call);
        db->dm().SetSetting(QStringLiteral("ESCALATEMINUTES"), QString());
    }

    // An escalation of a call that is not there or no longer open alerts nobody; the escalated
    // calls are the open ones only.
    void escalationOfNoOpenCallAlertsNobody()
    {
        const qint64 call = AlarmRows::addCall(*db, line, lift, DayNumber::now());
        CallEscalation& pc3 = at("PC3").escalation;
        const auto escalation = [](qint64 key) {
            return *UdpRequest::Parse(UdpRequest::BuildEscalation("PC1", key, 1));
        };
        QVERIFY(pc3.RequestReceived(escalation(call + 1000)));
        QVERIFY(!pc3.isEscalated(call + 1000));
        QVERIFY(pc3.RequestReceived(escalation(call)));
        QVERIFY(pc3.isEscalated(call));
        QCOMPARE(at("PC3").alerts.size(), 1);

        db->dm().ExecuteSql(QStringLiteral("UPDATE Volani SET CasVyrizeni = ? WHERE IdVolani = ?"),
                            {DayNumber::now(), call});
        QVERIFY(pc3.Check());
        QVERIFY(!pc3.isEscalated(call));
        QVERIFY(pc3.RequestReceived(escalation(call)));
        QVERIFY(!pc3.isEscalated(call));
        QCOMPARE(at("PC3").alerts.size(), 1);
    }

    void escalationRequestForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("built") << UdpRequest::BuildEscalation("PC1", 17, 2) << true;
        QTest::newRow("count 0") << QStringLiteral("UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\n"
                                                   "KEY=17\r\nESCALATION=0")
                                 << false;
        QTest::newRow("with NEWRECORD")
            << QStringLiteral("UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\nKEY=17\r\nNEWRECORD=1\r\n"
                              "ESCALATION=1")
            << false;
        QTest::newRow("of a service call")
            << QStringLiteral("UDPREQUEST=REFRESH\r\nTABLENAME=Services\r\nKEY=17\r\nESCALATION=1")
            << false;
        QTest::newRow("not a number")
            << QStringLiteral("UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\nKEY=17\r\nESCALATION=x")
            << false;
    }
    void escalationRequestForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(UdpRequest::Parse(text).has_value(), accepted);
    }
};

QTEST_GUILESS_MAIN(TestEscalation)
#include "tst_escalation.moc"
