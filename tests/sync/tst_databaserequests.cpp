// Workstations that share a PostgreSQL database reach each other through it: PC1 (with the
// board) and PC2 listen on different UDP ports, so that no datagram of one reaches the other,
// and PC2 alarms for PC1's call all the same; PC3 is reached both ways and handles the request
// once. The workstations share a key, and a NOTIFY that anyone with a database log-in can send
// counts only when sealed under it by a known workstation. Real Movexa processes on loopback
// addresses, read through their traces.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"
#include "fixture_dispatcherprocess.h"
#include "fixture_udp.h"

#include "BoardSimulator.h"
#include "DatabaseRequests.h"
#include "DatagramSeal.h"
#include "PostgresServer.h"
#include "SimBus.h"
#include "TDmMain.h"
#include "UdpRequest.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {

const QString Board = QStringLiteral("HLV0001");
const QString Hosts = QStringLiteral("PC1=127.0.0.2;PC2=127.0.0.3;PC3=127.0.0.4");
const QString LiftPhone = QStringLiteral("602123456");
const QString LiftSerial = QStringLiteral("SN-3456");
constexpr int WaitMs = 15000;
const QByteArray SharedKey = QByteArrayLiteral("sdileny-klic-centra");
// Keys of no call, named by the forged requests.
constexpr qint64 ForgedKey = 900001;

QString newCallRequest(const QString& sender, qint64 key)
{
    return UdpRequest::BuildRefresh(sender, {}, QStringLiteral("Volani"), true, key);
}

// A request as the workstations put it on the database channel, sealed under key.
QString sealedRequest(const QByteArray& key, const QString& sender, qint64 call)
{
    static quint64 sequence = quint64(QDateTime::currentMSecsSinceEpoch()) * 1000;
    return QString::fromUtf8(DatagramSeal(key).Seal(
        UdpDatagram::Build(CastKind::Singlecast, sender, newCallRequest(sender, call)), ++sequence,
        QDateTime::currentMSecsSinceEpoch()));
}

} // namespace

class TestDatabaseRequests : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    std::unique_ptr<DispatcherFixture> database;
    std::unique_ptr<SimBus> bus;
    std::map<QString, std::unique_ptr<DispatcherProcess>> workstations;

    void startWorkstation(const QString& name, const QString& address, quint16 port,
                          const QString& sound)
    {
        QProcessEnvironment env = WorkstationEnvironment(root.path(), name, address,
                                                         database->databasePath(), Hosts, port);
        env.remove("MOVEXA_USB_SIM");
        env.insert("MOVEXA_USB", "system");
        env.insert("MOVEXA_SYNC_KEY", QString::fromUtf8(SharedKey));
        if (name == QLatin1String("PC1")) {
            env.insert("MOVEXA_USB", "sim");
            env.insert("MOVEXA_USB_SIM", bus->name());
        }
        database->dm().ExecuteSql(
            "INSERT INTO Settings (ComputerName, VariableName, VariableValue) VALUES (?, ?, ?)",
            {name, QStringLiteral("EdtCallSound"), sound});
        auto process = std::make_unique<DispatcherProcess>(name, env);
        process->start(QStringLiteral(MOVEXA_EXE));
        QVERIFY2(process->waitFor(
                     "started",
                     [](const TraceLine& line) { return line.value("listening") == "1"; }, WaitMs),
                 qPrintable(name));
        workstations.emplace(name, std::move(process));
    }

    // The key of the call PC1 wrote, after the board reported it.
    qint64 placeCall(qint64 after)
    {
        if (!bus->simulator().placeCall(Board, LiftPhone, LiftSerial))
            return 0;
        const std::optional<TraceLine> writer = workstations.at("PC1")->waitFor(
            "request",
            [after](const TraceLine& line) {
                return line.value("table") == "Volani" && line.value("new") == "1" &&
                       line.number("key") > after;
            },
            WaitMs);
        return writer ? writer->number("key") : 0;
    }

    void notify(const QString& payload)
    {
        database->scalar(QStringLiteral("SELECT pg_notify(?, ?)"),
                         {QLatin1String(DatabaseRequests::Channel), payload});
    }

    static std::function<bool(const TraceLine&)> callRequest(qint64 key)
    {
        return [key](const TraceLine& line) {
            return line.value("table") == "Volani" && line.number("key") == key;
        };
    }

private slots:
    void initTestCase()
    {
        if (PostgresServer::binaries().isEmpty())
            QSKIP("no PostgreSQL server binaries");
        qputenv("MOVEXA_TEST_DATABASE", "postgresql");
        QVERIFY(root.isValid());
        database = std::make_unique<DispatcherFixture>();
        AlarmRows::addLiftWithClient(*database, LiftPhone, QStringLiteral("Brno"),
                                     QStringLiteral("Výtahy Morava"));
        database->dm().ExecuteSql(
            "INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, DeviceName, "
            "LengthRinging, Baud, DataBits, StopBits, Parity, DstComputer) VALUES ('Halvox', "
            "'PC1', 0, 0, ?, 6, 9600, 8, 1, 0, '')",
            {Board});
        bus = std::make_unique<SimBus>();
        QVERIFY(bus->simulator().addBoard(Board));
        const QString sound = AlarmRows::writeWav(root.filePath(QStringLiteral("call.wav")), 200);
        const quint16 shared = FreeUdpPort();
        quint16 apart = FreeUdpPort();
        while (apart == shared)
            apart = FreeUdpPort();
        startWorkstation(QStringLiteral("PC1"), QStringLiteral("127.0.0.2"), shared, sound);
        startWorkstation(QStringLiteral("PC2"), QStringLiteral("127.0.0.3"), apart, sound);
        startWorkstation(QStringLiteral("PC3"), QStringLiteral("127.0.0.4"), shared, sound);
        QTRY_VERIFY_WITH_TIMEOUT(
            bus->simulator().isOpen(Board) &&
                bus->simulator().commandLog(Board).contains(QStringLiteral("AT@MOD?")),
            WaitMs);
        QTest::qWait(300);
    }

    void cleanupTestCase()
    {
        for (auto& [name, process] : workstations)
            QVERIFY2(process->stop(), qPrintable(name));
        workstations.clear();
        bus.reset();
        database.reset();
    }

    // PC2 hears nothing by UDP, yet alarms; PC3 hears both ways.
    void callAlarmsOnEveryWorkstation()
    {
        const qint64 key = placeCall(0);
        QVERIFY(key > 0);
        for (const QString name : {"PC2", "PC3"}) {
            const std::optional<TraceLine> line =
                workstations.at(name)->waitFor("request", callRequest(key), WaitMs);
            QVERIFY2(line, qPrintable(name));
            QCOMPARE(line->value("page"), QStringLiteral("TaShtCall"));
            QCOMPARE(line->value("alarm"), QStringLiteral("1"));
            QCOMPARE(line->number("call"), key);
        }
        // A second call: by now both copies of the first request have come to PC3, and each
        // workstation handled the first once.
        const qint64 next = placeCall(key);
        QVERIFY(next > key);
        for (const QString name : {"PC2", "PC3"})
            QVERIFY2(workstations.at(name)->waitFor("request", callRequest(next), WaitMs),
                     qPrintable(name));
        QTest::qWait(1000);
        for (const QString name : {"PC2", "PC3"})
            QCOMPARE(workstations.at(name)->count("request", callRequest(key)), qsizetype(1));
    }

    // Anyone who can log in to the database can NOTIFY: a request without the seal (as the
    // channel carried it before), one sealed under another key and one sealed in the name of a
    // computer that is no workstation do nothing on PC2; the next call of PC1 alarms there.
    void forgedNotificationsAreDropped()
    {
        const qsizetype from = workstations.at("PC2")->traceCount();
        notify(newCallRequest(QStringLiteral("PC1"), ForgedKey));
        notify(sealedRequest("another-key", QStringLiteral("PC1"), ForgedKey + 1));
        for (int i = 0; i < 2; ++i)
            notify(sealedRequest(SharedKey, QStringLiteral("PC9"), ForgedKey + 2));
        const qint64 last = database->scalar("SELECT max(IdVolani) FROM Volani").toLongLong();
        const qint64 key = placeCall(last);
        QVERIFY(key > last);
        const auto alarmed =
            workstations.at("PC2")->waitFor("request", callRequest(key), WaitMs, from);
        QVERIFY(alarmed);
        QCOMPARE(alarmed->value("alarm"), QStringLiteral("1"));
        QVERIFY(!workstations.at("PC2")->waitFor(
            "request", [](const TraceLine& line) { return line.number("key") >= ForgedKey; }, 0,
            from));
        QTRY_COMPARE(workstations.at("PC2")->linesWith(
                         QStringLiteral("neznámého počítače PC9 z databáze (NOTIFY)")),
                     qsizetype(1));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseRequests)
#include "tst_databaserequests.moc"
