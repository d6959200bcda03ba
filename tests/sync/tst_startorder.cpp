// Three dispatcher workstations as real Movexa processes (PC1, PC2, PC3 on 127.0.0.2-4, one
// database, one UDP port) started at the same moment, as after a power cut, in every order.
// Each round: every workstation must list the two others within a few seconds, and a call
// then registered on PC1 must alarm on all three. The watch for unannounced calls is off, so
// an alarm on PC2 or PC3 can only have come through the datagram.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"
#include "fixture_dispatcherprocess.h"
#include "fixture_health.h"
#include "fixture_udp.h"

#include "SimBus.h"
#include "TDmMain.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {

const QString EmergencyBoard = QStringLiteral("HLV0001");
const QString Hosts = QStringLiteral("PC1=127.0.0.2;PC2=127.0.0.3;PC3=127.0.0.4");
const QStringList Computers = {QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3")};
const std::map<QString, QString> Addresses = {{QStringLiteral("PC1"), QStringLiteral("127.0.0.2")},
                                              {QStringLiteral("PC2"), QStringLiteral("127.0.0.3")},
                                              {QStringLiteral("PC3"), QStringLiteral("127.0.0.4")}};
const QString LiftPhone = QStringLiteral("602123456");
const QString LiftSerial = QStringLiteral("SN-3456");

// The peer lists must be complete this long after the last window came up.
constexpr int PeersCompleteMs = 5000;
// Start-up of three processes at once on a busy machine; the others hear of a call 5 to 6
// seconds after the writer.
constexpr int WaitMs = 15000;

// A peerlist line naming every workstation.
bool listsEveryone(const TraceLine& line)
{
    for (const QString& name : Computers) {
        if (!line.fields.contains(name))
            return false;
    }
    return true;
}

// A free TCP port of the loopback address, for a workstation's health endpoint.
quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The other workstations the health endpoint on port counts; -1 without an answer.
int peersKnown(quint16 port)
{
    const QByteArray answer = httpExchange(port, "GET /metrics HTTP/1.0\r\n\r\n");
    for (const QByteArray& line : answer.split('\n')) {
        if (line.startsWith("movexa_peers_known "))
            return line.mid(19).trimmed().toInt();
    }
    return -1;
}

} // namespace

class TestStartOrder : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    quint16 port = 0;
    std::unique_ptr<DispatcherFixture> database;
    std::unique_ptr<SimBus> bus;
    int round = 0;
    std::map<QString, quint16> metricsPorts;

    QProcessEnvironment environmentOf(const QString& name)
    {
        // A data folder of its own every round: nothing of an earlier start is left over.
        QProcessEnvironment env =
            WorkstationEnvironment(root.filePath(QString::number(round)), name, Addresses.at(name),
                                   database->databasePath(), Hosts, port);
        env.insert("MOVEXA_NEW_CALL_WATCH_MS", "0");
        env.insert("MOVEXA_METRICS", QString::number(metricsPorts.at(name)));
        SetBoardBus(env, name == QLatin1String("PC1") ? bus->name() : QString());
        return env;
    }

    bool boardReady()
    {
        return bus->simulator().isOpen(EmergencyBoard) &&
               bus->simulator().commandLog(EmergencyBoard).contains(QStringLiteral("AT@MOD?"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        for (const QString& name : Computers)
            metricsPorts.emplace(name, freeTcpPort());
        QVERIFY2(QFile::exists(QStringLiteral(MOVEXA_EXE)), MOVEXA_EXE);
        port = FreeUdpPort();
        database = std::make_unique<DispatcherFixture>();
        AlarmRows::addLiftWithClient(*database, LiftPhone, QStringLiteral("Brno"),
                                     QStringLiteral("Výtahy Morava"));
        // The board line of PC1, for every workstation.
        database->dm().ExecuteSql(
            "INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, DeviceName, "
            "LengthRinging, Baud, DataBits, StopBits, Parity, DstComputer) VALUES (?, 'PC1', 0, "
            "0, ?, 6, 9600, 8, 1, 0, '')",
            {QStringLiteral("Halvox ") + EmergencyBoard, EmergencyBoard});
        bus = std::make_unique<SimBus>();
        QVERIFY(bus->simulator().addBoard(EmergencyBoard));
    }

    void cleanupTestCase()
    {
        bus.reset();
        database.reset();
    }

    void everyWorkstationHearsTheOthers_data()
    {
        QTest::addColumn<QStringList>("order");
        const QList<QStringList> orders = {{"PC1", "PC2", "PC3"}, {"PC1", "PC3", "PC2"},
                                           {"PC2", "PC1", "PC3"}, {"PC2", "PC3", "PC1"},
                                           {"PC3", "PC1", "PC2"}, {"PC3", "PC2", "PC1"}};
        // Ten rounds, every order at least once.
        for (int i = 0; i < 10; ++i) {
            const QStringList& order = orders[i % orders.size()];
            QTest::addRow("%d %s", i + 1, qPrintable(order.join(u'-'))) << order;
        }
    }

    void everyWorkstationHearsTheOthers()
    {
        QFETCH(QStringList, order);
        ++round;
        QVERIFY(bus->simulator().clearCommandLog(EmergencyBoard));
        // As on the centre's first day: no workstation has written an event or a setting yet, so
        // that only the line of PC1 names a computer in the database.
        database->dm().ExecuteSql("DELETE FROM Udalosti");
        database->dm().ExecuteSql("DELETE FROM Settings");
        std::map<QString, std::unique_ptr<DispatcherProcess>> workstations;
        for (const QString& name : order)
            workstations.emplace(name,
                                 std::make_unique<DispatcherProcess>(name, environmentOf(name)));
        // Started back to back: the windows come up within milliseconds of each other, in
        // whatever order the machine schedules them.
        for (const QString& name : order)
            workstations.at(name)->start(QStringLiteral(MOVEXA_EXE));
        for (const QString& name : order) {
            const std::optional<TraceLine> started = workstations.at(name)->waitFor(
                "started", [](const TraceLine&) { return true; }, WaitMs);
            QVERIFY2(started, qPrintable(name));
            QCOMPARE(started->value("listening"), QStringLiteral("1"));
        }
        // All up: from now on each has a few seconds to list the others.
        QElapsedTimer sinceLastStart;
        sinceLastStart.start();
        for (const QString& name : Computers) {
            const int left = int(qMax<qint64>(0, PeersCompleteMs - sinceLastStart.elapsed()));
            QVERIFY2(workstations.at(name)->waitFor("peerlist", listsEveryone, left),
                     qPrintable(name + QStringLiteral(" does not list the others")));
        }
        // The health endpoint says so too.
        for (const QString& name : Computers)
            QCOMPARE(peersKnown(metricsPorts.at(name)), 2);

        QTRY_VERIFY_WITH_TIMEOUT(boardReady(), WaitMs);
        QVERIFY(bus->simulator().placeCall(EmergencyBoard, LiftPhone, LiftSerial));
        const std::optional<TraceLine> writer = workstations.at("PC1")->waitFor(
            "request",
            [](const TraceLine& line) {
                return line.value("table") == "Volani" && line.value("new") == "1";
            },
            WaitMs);
        QVERIFY(writer);
        const QString key = writer->value("key");
        for (const QString& name : Computers) {
            const std::optional<TraceLine> line = workstations.at(name)->waitFor(
                "request",
                [&](const TraceLine& line) {
                    return line.value("table") == "Volani" && line.value("key") == key &&
                           line.value("new") == "1";
                },
                WaitMs);
            QVERIFY2(line, qPrintable(name + QStringLiteral(" was not told of the call")));
            QCOMPARE(line->value("alarm"), QStringLiteral("1"));
            QCOMPARE(line->value("call"), key);
        }
        for (auto& [name, process] : workstations)
            QVERIFY2(process->stop(), qPrintable(name));
    }
};

QTEST_MAIN(TestStartOrder)
#include "tst_startorder.moc"
