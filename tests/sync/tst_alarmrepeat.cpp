// The repeat of an emergency call nobody acts on, across three dispatcher workstations as real
// Movexa processes (PC1, PC2, PC3 on 127.0.0.2-4, one database file, one UDP port), each with
// MOVEXA_TRACE=1. The test stands in for a foreign workstation PC9 on 127.0.0.5 that registered
// the call, moves the workstations' elapsed clock instead of waiting through the interval, and
// presses "Převzít" on PC2 through its operator's control socket.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"
#include "fixture_dispatcherprocess.h"
#include "fixture_udp.h"

#include "Password.h"
#include "TDmMain.h"

#include <QLocalSocket>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {

const QString Hosts = QStringLiteral("PC1=127.0.0.2;PC2=127.0.0.3;PC3=127.0.0.4;PC9=127.0.0.5");
const QStringList Computers = {QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3")};
const QString OperatorLogin = QStringLiteral("dispecer");
const QString OperatorPassword = QStringLiteral("Dispecer-2026");
constexpr int WaitMs = 15000;
constexpr int RepeatSeconds = 15;
// Long enough that a sound still plays when the call is taken: stopping it is what is seen.
constexpr int CallSoundMs = 60000;

} // namespace

class TestAlarmRepeat : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    quint16 port = 0;
    QString elapsedOffsetFile;
    qint64 elapsedOffset = 0;
    std::unique_ptr<DispatcherFixture> database;
    std::map<QString, std::unique_ptr<DispatcherProcess>> workstations;
    std::unique_ptr<Workstation> pc9;
    QLocalSocket control; // PC2's operator
    int line = 0;         // PC9's, alerting every workstation
    int lift = 0;

    DispatcherProcess& pc(const QString& name) { return *workstations.at(name); }

    // Time passes for the workstations' delays and time-outs.
    void letTimePass(qint64 ms)
    {
        elapsedOffset += ms;
        QSaveFile file(elapsedOffsetFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(elapsedOffset));
        QVERIFY(file.commit());
    }

    QString command(const QString& line)
    {
        control.write(line.toUtf8() + '\n');
        if (!control.waitForBytesWritten(WaitMs))
            return QStringLiteral("ERR not written");
        QDeadlineTimer deadline(WaitMs);
        while (!control.canReadLine() && !deadline.hasExpired())
            control.waitForReadyRead(100);
        return QString::fromUtf8(control.readLine()).trimmed();
    }

    // The first line of that kind after from on each workstation; fails when one is missing.
    std::map<QString, TraceLine> linesOnAll(const QString& kind,
                                            const std::function<bool(const TraceLine&)>& which,
                                            const std::map<QString, qsizetype>& from)
    {
        std::map<QString, TraceLine> lines;
        for (const QString& name : Computers) {
            if (const std::optional<TraceLine> line =
                    pc(name).waitFor(kind, which, WaitMs, from.at(name)))
                lines.emplace(name, *line);
            else
                qWarning("%s: no %s line", qPrintable(name), qPrintable(kind));
        }
        return lines;
    }

    std::map<QString, qsizetype> traceCounts()
    {
        std::map<QString, qsizetype> counts;
        for (const auto& [name, process] : workstations)
            counts.emplace(name, process->traceCount());
        return counts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY2(QFile::exists(QStringLiteral(MOVEXA_EXE)), MOVEXA_EXE);
        port = FreeUdpPort();
        elapsedOffsetFile = root.filePath(QStringLiteral("elapsed-offset"));
        letTimePass(0);
        const QString callSound =
            AlarmRows::writeWav(root.filePath(QStringLiteral("call.wav")), CallSoundMs);

        database = std::make_unique<DispatcherFixture>();
        TDmMain& dm = database->dm();
        for (const QString& name : Computers) {
            for (const auto& [setting, value] :
                 {std::pair{QStringLiteral("EdtCallSound"), callSound},
                  std::pair{QStringLiteral("ALARMREPEATSECONDS"), QString::number(RepeatSeconds)}})
                dm.ExecuteSql("INSERT INTO Settings (ComputerName, VariableName, VariableValue) "
                              "VALUES (?, ?, ?)",
                              {name, setting, value});
        }
        dm.ExecuteSql("INSERT INTO Users (UserLogin, UserPsw, FstName, SecName, UserLevel, "
                      "Inserted, PswChangedTime) VALUES (?, ?, 'Jana', 'Dispečerka', 402653184, "
                      "Now(), Now())",
                      {OperatorLogin, HashPassword(OperatorPassword)});
        line = AlarmRows::addLine(*database, QStringLiteral("PC9"), QString());
        lift =
            AlarmRows::addLiftWithClient(*database, QStringLiteral("602123456"),
                                         QStringLiteral("Brno"), QStringLiteral("Výtahy Morava"));

        const QStringList addresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
        for (int i = 0; i < Computers.size(); ++i) {
            const QString& name = Computers[i];
            QProcessEnvironment env = WorkstationEnvironment(root.path(), name, addresses[i],
                                                             database->databasePath(), Hosts, port);
            env.insert("MOVEXA_ELAPSED_OFFSET_FILE", elapsedOffsetFile);
            env.insert("MOVEXA_USB", "system");
            env.remove("MOVEXA_USB_SIM");
            if (name == QLatin1String("PC2"))
                env.insert("MOVEXA_SOAK_CONTROL", root.filePath(QStringLiteral("pc2-control")));
            auto process = std::make_unique<DispatcherProcess>(name, env);
            process->start(QStringLiteral(MOVEXA_EXE));
            QVERIFY2(process->waitFor(
                         "started", [](const TraceLine&) { return true; }, WaitMs),
                     qPrintable(name));
            workstations.emplace(name, std::move(process));
        }
        control.connectToServer(root.filePath(QStringLiteral("pc2-control")));
        QVERIFY(control.waitForConnected(WaitMs));
        QCOMPARE(command(QStringLiteral("login %1 %2").arg(OperatorLogin, OperatorPassword)),
                 QStringLiteral("OK"));

        pc9 = std::make_unique<Workstation>(QStringLiteral("PC9"), port, Computers.join(u','));
        pc9->cast.setBindAddress(QHostAddress(QStringLiteral("127.0.0.5")));
        pc9->cast.setHostMap(HostResolver::ParseHostMap(Hosts));
        QVERIFY(pc9->cast.Start());
        pc9->requests.start();
    }

    void cleanupTestCase()
    {
        control.disconnectFromServer();
        pc9.reset();
        for (auto& [name, process] : workstations)
            QVERIFY2(process->stop(), qPrintable(name));
        workstations.clear();
        database.reset();
    }

    // A call for every workstation sounds there, again after the interval on each of them, and
    // one "Převzít" on PC2 ends the repeat on all three; nothing sounds for it afterwards.
    void repeatedAlarmStoppedEverywhereByOneTake()
    {
        const qint64 call =
            AlarmRows::addCall(*database, line, lift, database->scalar("SELECT Now()").toDouble());
        const auto start = traceCounts();
        pc9->requests.SendRefreshRequest({}, QStringLiteral("Volani"), true, call);

        const auto isCall = [call](const TraceLine& trace) {
            return trace.value("table") == QLatin1String("Volani") && trace.number("key") == call;
        };
        const auto alerted = linesOnAll("request", isCall, start);
        QCOMPARE(alerted.size(), size_t(3));
        for (const auto& [name, trace] : alerted) {
            QCOMPARE(trace.value("alarm"), QStringLiteral("1"));
            QCOMPARE(trace.value("sound"), QStringLiteral("call.wav"));
        }

        // The interval passes on every workstation: each sounds the call again.
        const auto beforeRepeat = traceCounts();
        letTimePass(RepeatSeconds * 1000);
        const auto repeats = linesOnAll(
            "repeat",
            [call](const TraceLine& trace) {
                return trace.value("calls") == QString::number(call);
            },
            beforeRepeat);
        QCOMPARE(repeats.size(), size_t(3));
        for (const auto& [name, trace] : repeats) {
            QCOMPARE(trace.value("alarm"), QStringLiteral("1"));
            QCOMPARE(trace.value("playing"), QStringLiteral("1"));
            QCOMPARE(trace.number("waiting"), qint64(1));
        }

        // One "Převzít" on PC2.
        const auto beforeTake = traceCounts();
        QCOMPARE(command(QStringLiteral("take %1").arg(call)), QStringLiteral("OK"));
        const auto silenced = linesOnAll(
            "silenced", [call](const TraceLine& trace) { return trace.number("key") == call; },
            beforeTake);
        QCOMPARE(silenced.size(), size_t(3));
        for (const auto& [name, trace] : silenced) {
            QCOMPARE(trace.value("alarm"), QStringLiteral("0"));
            QCOMPARE(trace.value("playing"), QStringLiteral("0"));
            QCOMPARE(trace.number("waiting"), qint64(0));
        }

        // Two more intervals: the taken call sounds nowhere again. The announcement of the take
        // reaching every workstation is the point after which a repeat would have shown.
        letTimePass(2 * RepeatSeconds * 1000);
        const auto announced = linesOnAll(
            "request",
            [&](const TraceLine& trace) {
                return isCall(trace) && trace.value("new") == QLatin1String("0");
            },
            beforeTake);
        QCOMPARE(announced.size(), size_t(3));
        for (const QString& name : Computers) {
            const qsizetype repeatedAt =
                pc(name).indexOf("repeat", [](const TraceLine&) { return true; });
            const qsizetype silencedAt = pc(name).indexOf(
                "silenced", [call](const TraceLine& trace) { return trace.number("key") == call; });
            QVERIFY(repeatedAt >= 0 && silencedAt > repeatedAt);
            QVERIFY2(pc(name).indexOf(
                         "repeat", [](const TraceLine&) { return true; }, silencedAt) < 0,
                     qPrintable(name));
            QCOMPARE(announced.at(name).value("playing"), QStringLiteral("0"));
            QCOMPARE(announced.at(name).value("alarm"), QStringLiteral("0"));
        }
    }
};

QTEST_MAIN(TestAlarmRepeat)
#include "tst_alarmrepeat.moc"
