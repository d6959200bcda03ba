// A taken emergency call stays watched, with three dispatchers as real Movexa processes (PC1
// with the emergency board of the line, PC2 and PC3) on one database. Operators log in, take
// and log out through each dispatcher's soak control, as through its window; the test reads the
// processes' traces and event lines and the database. Time is moved through the clock offset
// files; the watch runs every 300 ms instead of every 10 s. The slots build on each other and
// run in order: the calls and processes of one are those of the next.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"
#include "fixture_dispatcherprocess.h"
#include "fixture_udp.h"

#include "BoardSimulator.h"
#include "CallActions.h"
#include "CallRescue.h"
#include "LiftGlobal.h"
#include "Password.h"
#include "SimBus.h"
#include "TDmMain.h"

#include <QLocalSocket>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {

const QString EmergencyBoard = QStringLiteral("HLV0001");
const QString Hosts = QStringLiteral("PC1=127.0.0.2;PC2=127.0.0.3;PC3=127.0.0.4");
const QStringList Computers = {QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3")};
const QString LiftPhone = QStringLiteral("602123456");
const QString LiftSerial = QStringLiteral("SN-3456");
const QString Password = QStringLiteral("heslo-123");
constexpr int WaitMs = 20000;
constexpr qint64 MinuteMs = 60000;

} // namespace

class TestWatchedCalls : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    quint16 port = 0;
    QString offsetFile;
    QString elapsedOffsetFile;
    qint64 timeOfDayMs = 0; // how far the time of day has been moved
    qint64 elapsedMs = 0;   // how far the elapsed clock has been moved
    std::unique_ptr<DispatcherFixture> database;
    std::unique_ptr<SimBus> bus;
    std::map<QString, std::unique_ptr<DispatcherProcess>> workstations;
    std::map<QString, int> users; // login -> IdUser
    qint64 call = 0;

    DispatcherProcess& pc(const QString& name) { return *workstations.at(name); }
    QString controlOf(const QString& name) const { return root.filePath(name + ".control"); }

    // One operator command to the dispatcher; its answer line.
    QString command(const QString& name, const QString& line)
    {
        QLocalSocket socket;
        socket.connectToServer(controlOf(name));
        if (!socket.waitForConnected(WaitMs))
            return QStringLiteral("ERR not connected");
        socket.write(line.toUtf8() + '\n');
        QElapsedTimer waited;
        waited.start();
        while (!socket.canReadLine() && waited.elapsed() < WaitMs)
            socket.waitForReadyRead(100);
        return QString::fromUtf8(socket.readLine()).trimmed();
    }

    static void writeOffset(const QString& path, qint64 ms)
    {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(ms));
        QVERIFY(file.commit());
    }
    // The time of day moves on alone: delays and the workstations' beats are not touched.
    void moveTimeOfDay(qint64 ms)
    {
        timeOfDayMs += ms;
        writeOffset(offsetFile, timeOfDayMs);
    }
    // Time passes for both clocks, in steps during which every running dispatcher beats.
    void letTimePass(qint64 ms, qint64 stepMs)
    {
        for (qint64 passed = 0; passed < ms; passed += stepMs) {
            timeOfDayMs += stepMs;
            elapsedMs += stepMs;
            writeOffset(offsetFile, timeOfDayMs);
            writeOffset(elapsedOffsetFile, elapsedMs);
            // The offsets are read every 250 ms, the watch runs every 300 ms.
            QTest::qWait(1200);
        }
    }

    void addUser(const QString& login)
    {
        database->dm().ExecuteSql(
            "INSERT INTO Users (UserLogin, UserPsw, FstName, SecName, UserLevel) VALUES (?, ?, "
            "'Operátor', ?, 402653184)",
            {login, HashPassword(Password), login});
        users[login] =
            database->scalar("SELECT IdUser FROM Users WHERE UserLogin = ?", {login}).toInt();
    }

    QProcessEnvironment environmentOf(const QString& name, const QString& address)
    {
        QProcessEnvironment env = WorkstationEnvironment(root.path(), name, address,
                                                         database->databasePath(), Hosts, port);
        env.insert("MOVEXA_CLOCK_OFFSET_FILE", offsetFile);
        env.insert("MOVEXA_ELAPSED_OFFSET_FILE", elapsedOffsetFile);
        env.insert("MOVEXA_ESCALATION_CHECK_MS", "300");
        env.insert("MOVEXA_SOAK_CONTROL", controlOf(name));
        env.remove("MOVEXA_USB_SIM");
        env.insert("MOVEXA_USB", "system");
        if (name == QLatin1String("PC1")) {
            env.insert("MOVEXA_USB", "sim");
            env.insert("MOVEXA_USB_SIM", bus->name());
        }
        return env;
    }

    // A new emergency call on PC1's board, listed on every running workstation.
    qint64 placeCall(const QStringList& listedOn)
    {
        std::map<QString, qsizetype> from;
        for (const QString& name : listedOn)
            from[name] = pc(name).traceCount();
        if (!bus->simulator().placeCall(EmergencyBoard, LiftPhone, LiftSerial))
            return 0;
        const std::optional<TraceLine> written = pc("PC1").waitFor(
            "request",
            [](const TraceLine& line) {
                return line.value("table") == "Volani" && line.value("new") == "1";
            },
            WaitMs, from["PC1"]);
        if (!written)
            return 0;
        const qint64 key = written->number("key");
        for (const QString& name : listedOn) {
            if (!pc(name).waitFor(
                    "request",
                    [key](const TraceLine& line) {
                        return line.number("key") == key && line.value("new") == "1";
                    },
                    WaitMs, from[name]))
                return 0;
        }
        return key;
    }

    // The workstation alerted for the call with that event text, after from lines of output.
    bool alerted(const QString& name, const QString& event, qsizetype before)
    {
        QElapsedTimer waited;
        waited.start();
        while (pc(name).linesWith(event) <= before && waited.elapsed() < WaitMs)
            QTest::qWait(100);
        return pc(name).linesWith(event) > before;
    }

    static QString untakenEvent(qint64 key)
    {
        return QStringLiteral("Tísňové volání %1 není vyřízeno, eskalace").arg(key);
    }

    CallActions::Entry lastAction(qint64 key)
    {
        const QList<CallActions::Entry> actions =
            CallActions::ForRecord(database->dm(), QStringLiteral("Volani"), key);
        return actions.isEmpty() ? CallActions::Entry{} : actions.last();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY2(QFile::exists(QStringLiteral(MOVEXA_EXE)), MOVEXA_EXE);
        port = FreeUdpPort();
        offsetFile = root.filePath(QStringLiteral("clock-offset"));
        elapsedOffsetFile = root.filePath(QStringLiteral("elapsed-offset"));
        writeOffset(offsetFile, 0);
        writeOffset(elapsedOffsetFile, 0);

        database = std::make_unique<DispatcherFixture>();
        AlarmRows::addLiftWithClient(*database, LiftPhone, QStringLiteral("Brno"),
                                     QStringLiteral("Výtahy Morava"));
        AlarmRows::addLine(*database, QStringLiteral("PC1"), QString(), 0, EmergencyBoard);
        addUser(QStringLiteral("novak"));
        addUser(QStringLiteral("svoboda"));

        bus = std::make_unique<SimBus>();
        QVERIFY(bus->simulator().addBoard(EmergencyBoard));
        const QStringList addresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
        for (int i = 0; i < Computers.size(); ++i) {
            const QString& name = Computers[i];
            auto process =
                std::make_unique<DispatcherProcess>(name, environmentOf(name, addresses[i]));
            process->start(QStringLiteral(MOVEXA_EXE));
            QVERIFY2(process->waitFor(
                         "started", [](const TraceLine&) { return true; }, WaitMs),
                     qPrintable(name));
            workstations.emplace(name, std::move(process));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            bus->simulator().isOpen(EmergencyBoard) &&
                bus->simulator().commandLog(EmergencyBoard).contains(QStringLiteral("AT@MOD?")),
            WaitMs);
        QTest::qWait(300);
        QCOMPARE(command("PC2", "login novak " + Password), QStringLiteral("OK"));
        QCOMPARE(command("PC3", "login svoboda " + Password), QStringLiteral("OK"));
    }

    void cleanupTestCase()
    {
        for (auto& [name, process] : workstations)
            process->kill();
        workstations.clear();
        bus.reset();
        database.reset();
    }

    // Novák takes the call on PC2 and logs out (Yes to the question): the call is his no more,
    // the release is his CallActions row, and PC3 alarms at once, minutes before the call's
    // escalation delay.
    void takenCallAlarmsAgainAfterItsTakerLogsOut()
    {
        call = placeCall(Computers);
        QVERIFY(call > 0);
        QCOMPARE(command("PC2", QStringLiteral("take %1").arg(call)), QStringLiteral("OK"));
        QCOMPARE(CallRescue::TakerOf(database->dm(), call).idUser, users["novak"]);
        const qsizetype before = pc("PC3").linesWith(untakenEvent(call));

        QCOMPARE(command("PC2", "logout"), QStringLiteral("OK"));
        QCOMPARE(CallRescue::TakerOf(database->dm(), call).idUser, 0);
        const CallActions::Entry released = lastAction(call);
        QCOMPARE(released.action, QStringLiteral("released"));
        QCOMPARE(released.idUser, users["novak"]);
        QCOMPARE(released.computerName, QStringLiteral("PC2"));
        QVERIFY(alerted("PC3", untakenEvent(call), before));
    }

    // Svoboda takes it on PC3 and does nothing more: five minutes later (TAKENMINUTES' default)
    // every workstation with a user alarms, and the call stays his.
    void takenCallAlarmsAgainAfterMinutesWithoutAStep()
    {
        QCOMPARE(command("PC3", QStringLiteral("take %1").arg(call)), QStringLiteral("OK"));
        QCOMPARE(command("PC2", "login novak " + Password), QStringLiteral("OK"));
        const QString event = GetMsg(1257) + QString::number(call);
        QCOMPARE(event,
                 QStringLiteral("Převzaté tísňové volání bez dalšího kroku zásahu: %1").arg(call));
        const qsizetype before = pc("PC2").linesWith(event);
        moveTimeOfDay(4 * MinuteMs);
        QTest::qWait(1500);
        QCOMPARE(pc("PC2").linesWith(event), before);
        moveTimeOfDay(MinuteMs + 2000);
        QVERIFY(alerted("PC2", event, before));
        QVERIFY(alerted("PC3", event, 0));
        QCOMPARE(CallRescue::TakerOf(database->dm(), call).idUser, users["svoboda"]);
    }

    // PC3 dies with Svoboda's call: a minute later PC1, whose line received it, releases it and
    // PC2 alarms.
    void takenCallAlarmsAgainAfterItsTakersWorkstationIsKilled()
    {
        const qsizetype before = pc("PC2").linesWith(untakenEvent(call));
        pc("PC3").kill();
        letTimePass(30000, 15000);
        QCOMPARE(CallRescue::TakerOf(database->dm(), call).idUser, users["svoboda"]);
        letTimePass(45000, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(CallRescue::TakerOf(database->dm(), call).idUser, 0, WaitMs);
        const CallActions::Entry released = lastAction(call);
        QCOMPARE(released.action, QStringLiteral("released"));
        QCOMPARE(released.idUser, 0);
        QCOMPARE(released.computerName, QStringLiteral("PC1"));
        QVERIFY2(released.detail.startsWith(QStringLiteral("svoboda, PC3: ")),
                 qPrintable(released.detail));
        QVERIFY(alerted("PC2", untakenEvent(call), before));
    }

    // PC1, whose line received a new call, stops: PC2, the one left, escalates the call when
    // its delay has passed.
    void openCallsOfAStoppedWorkstationsLineEscalateOnTheOthers()
    {
        const qint64 fresh = placeCall({QStringLiteral("PC1"), QStringLiteral("PC2")});
        QVERIFY(fresh > 0);
        QVERIFY(pc("PC1").stop());
        const QString event = untakenEvent(fresh) + QStringLiteral(" 1.");
        QCOMPARE(pc("PC2").linesWith(event), 0);
        moveTimeOfDay(3 * MinuteMs + 2000);
        QVERIFY(alerted("PC2", event, 0));
        QCOMPARE(pc("PC2").linesWith(event), 1);
        QCOMPARE(lastAction(fresh).action, QString());
    }
};

QTEST_GUILESS_MAIN(TestWatchedCalls)
#include "tst_watchedcalls.moc"
