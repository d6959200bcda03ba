#include "fixture_health.h"
#include "fixture_workstation.h"

#include "DatabaseBackup.h"
#include "DatabaseFileHold.h"
#include "DispatcherProcess.h"
#include "EventFileRotation.h"
#include "PostgresServer.h"
#include "SimBus.h"
#include "SqliteJournalMode.h"
#include "SqliteShell.h"
#include "TDmMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString Board1 = QStringLiteral("HLV0001");

QString freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QString::number(probe.serverPort());
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The metrics page; empty when there is no answer.
QString metrics(const QString& port)
{
    const QByteArray answer = httpExchange(port.toUShort(), "GET /metrics HTTP/1.0\r\n\r\n");
    const qsizetype body = answer.indexOf("\r\n\r\n");
    return body < 0 ? QString() : QString::fromUtf8(answer.mid(body + 4));
}

// One sample's value; NaN when it is missing.
double sample(const QString& text, const QString& name)
{
    for (const QString& line : text.split(u'\n')) {
        if (line.startsWith(name + u' '))
            return line.mid(name.size() + 1).toDouble();
    }
    return qQNaN();
}

// A unix datagram socket standing in for systemd's notification socket.
class NotifySocket
{
public:
    explicit NotifySocket(const QString& path) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(),
                    std::min<size_t>(size_t(name.size()), sizeof(address.sun_path) - 1));
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    ~NotifySocket() { ::close(fd_); }
    // What came since the last call.
    QStringList received()
    {
        QStringList messages;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::recv(fd_, buffer, sizeof(buffer), 0)) > 0)
            messages << QString::fromUtf8(buffer, int(got));
        return messages;
    }

private:
    QString path_;
    int fd_ = -1;
};

int countOf(const QStringList& messages, const QString& text)
{
    return int(std::count_if(messages.begin(), messages.end(),
                             [&](const QString& m) { return m.contains(text); }));
}

// Lines of the console output that are event lines (time stamp first).
QStringList eventLines(const QString& output)
{
    static const QRegularExpression stamp(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d "));
    QStringList lines;
    for (const QString& line : output.split(u'\n')) {
        if (stamp.match(line).hasMatch())
            lines << line;
    }
    return lines;
}

QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return eventLines(QString::fromUtf8(file.readAll()));
}

// The calls of a database file, read on a connection of their own.
QStringList callKeys(const QString& path)
{
    QStringList keys;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT IdVolani FROM Volani ORDER BY IdVolani"), db);
            while (query.next())
                keys << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return keys;
}

} // namespace

class TestHealthProcess : public QObject
{
    Q_OBJECT

    std::unique_ptr<Workstation> station;
    std::unique_ptr<SimBus> bus;

    QMap<QString, QString> environment(const QMap<QString, QString>& extra = {}) const
    {
        QMap<QString, QString> variables{
            {QStringLiteral("MOVEXA_HOME"), station->home()},
            {QStringLiteral("MOVEXA_DATABASE"), station->databasePath()},
            {QStringLiteral("MOVEXA_USB_SIM"), bus->name()},
            {QStringLiteral("MOVEXA_COMPUTERNAME"), QStringLiteral("PC1")},
            {QStringLiteral("MOVEXA_BUSY_TIMEOUT_MS"), QStringLiteral("200")},
            {QStringLiteral("MOVEXA_HEALTH_CHECK_MS"), QStringLiteral("100")},
            {QStringLiteral("MOVEXA_BACKUP_CHECK_MS"), QStringLiteral("100")}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            variables.insert(it.key(), it.value());
        return variables;
    }

    bool placeCall(int k)
    {
        return bus->simulator().placeCall(
            Board1, QStringLiteral("+4206000000%1").arg(k, 2, 10, QLatin1Char('0')),
            QStringLiteral("SN-%1").arg(k));
    }

    int volaniRows() const
    {
        return int(station->rows(QStringLiteral("SELECT IdVolani FROM Volani")).size());
    }

    // movexa-backup on the workstation's folder and database (or the ones given).
    int runBackupProgram(const QStringList& arguments, QString* output = nullptr,
                         const QString& database = {}, const QString& home = {})
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(MOVEXA_BACKUP_PROGRAM),
                      QStringList{QStringLiteral("--home"), home.isEmpty() ? station->home() : home,
                                  QStringLiteral("--database"),
                                  database.isEmpty() ? station->databasePath() : database} +
                          arguments);
        // The boards live in this process: its loop runs while the program works.
        [[maybe_unused]] const bool ended =
            QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000);
        if (output)
            *output = QString::fromLocal8Bit(program.readAll());
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // A backup by movexa-backup into the folder; its file, empty when none was made.
    QString makeBackup(const QStringList& arguments = {})
    {
        QString said;
        if (runBackupProgram(
                QStringList{QStringLiteral("--folder"), station->path(QStringLiteral("Backups"))} +
                    arguments,
                &said) != 0)
            return {};
        return said.section(QStringLiteral("vytvořena: "), 1).section(u' ', 0, 0);
    }

private slots:
    void init()
    {
        station = std::make_unique<Workstation>();
        bus = std::make_unique<SimBus>();
        QVERIFY(bus->simulator().addBoard(Board1));
        station->addBoardLine("Deska1", Board1, 0);
        for (int k = 1; k <= 3; ++k)
            station->addLift(QStringLiteral("6000000%1").arg(k, 2, 10, QLatin1Char('0')),
                             QStringLiteral("SN-%1").arg(k));
    }
    void cleanup()
    {
        bus.reset();
        station.reset();
    }

    // The endpoint's numbers follow calls, a journal backlog while the database is held, an
    // unplugged board and the clock; its text passes promtool; clients that send nothing or a
    // megabyte hold no call back; Events.txt rotated at a small size loses and doubles no line.
    void metricsFollowAScriptedRun()
    {
        station->dm().SetSetting(QStringLiteral("LOGGINGTOFILE"), QStringLiteral("TRUE"));
        station->dm().SetSetting(QStringLiteral("EVENTSMAXSIZE"), QStringLiteral("600"));
        station->dm().SetSetting(QStringLiteral("EVENTSKEEP"), QStringLiteral("1000"));
        station->dm().SetSetting(QStringLiteral("BACKUPTIME"), QStringLiteral("23:59"));
        station->closeDatabase();
        const QString port = freePort();
        const QString clockFile = station->path(QStringLiteral("clock-sync"));
        writeFile(clockFile, "1");
        DispatcherProcess movexa(
            QStringLiteral(MOVEXA_PROGRAM),
            environment({{QStringLiteral("MOVEXA_METRICS"), port},
                         {QStringLiteral("MOVEXA_CLOCK_SYNC_FILE"), clockFile}}));
        QVERIFY(
            movexa.waitForEvent(QStringLiteral("Monitorování běží na http://127.0.0.1:") + port));
        QTRY_VERIFY_WITH_TIMEOUT(
            bus->simulator().commandLog(Board1).contains(QStringLiteral("AT@MOD?")), 10000);

        QString text = metrics(port);
        QCOMPARE(promtoolComplaints(text.toUtf8()), QString());
        QCOMPARE(sample(text, QStringLiteral("movexa_database_connected")), 1.0);
        QCOMPARE(sample(text, QStringLiteral("movexa_calls_registered_total{kind=\"emergency\"}")),
                 0.0);
        QCOMPARE(sample(text, QStringLiteral("movexa_clock_unsynchronised")), 0.0);

        // Two calls, with a silent client and a flooding one connected meanwhile.
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, port.toUShort());
        QTcpSocket flood;
        flood.connectToHost(QHostAddress::LocalHost, port.toUShort());
        QVERIFY(silent.waitForConnected(2000) && flood.waitForConnected(2000));
        flood.write(QByteArray(1024 * 1024, 'x'));
        QVERIFY(placeCall(1));
        QVERIFY(placeCall(2));
        QTRY_COMPARE_WITH_TIMEOUT(volaniRows(), 2, 10000);
        // Registered while the silent client still waited for its deadline (5 s).
        QCOMPARE(silent.state(), QAbstractSocket::ConnectedState);
        QTRY_VERIFY_WITH_TIMEOUT(
            (text = metrics(port),
             sample(text, QStringLiteral("movexa_calls_registered_total{kind=\"emergency\"}")) ==
                     2.0 &&
                 sample(text, QStringLiteral("movexa_open_calls")) == 2.0),
            10000);

        // A backlog while another program holds the database.
        {
            DatabaseLock lock(station->databasePath());
            QVERIFY(placeCall(3));
            QTRY_VERIFY_WITH_TIMEOUT(
                (text = metrics(port),
                 sample(text, QStringLiteral("movexa_journal_waiting")) == 1.0),
                10000);
            QCOMPARE(promtoolComplaints(text.toUtf8()), QString());
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            (text = metrics(port),
             sample(text, QStringLiteral("movexa_journal_waiting")) == 0.0 &&
                 sample(text, QStringLiteral(
                                  "movexa_calls_registered_total{kind=\"emergency\"}")) == 3.0),
            10000);

        // The clock loses its synchronisation and gets it back.
        writeFile(clockFile, "0");
        QVERIFY(movexa.waitForEvent(QStringLiteral("Systémové hodiny nejsou synchronizované")));
        QCOMPARE(sample(metrics(port), QStringLiteral("movexa_clock_unsynchronised")), 1.0);
        writeFile(clockFile, "1");
        QVERIFY(movexa.waitForEvent(QStringLiteral("Systémové hodiny jsou opět synchronizované.")));

        // The board is unplugged: its line is no longer answering.
        QCOMPARE(sample(metrics(port), QStringLiteral("movexa_line_state{line=\"Deska1\"}")), 0.0);
        QVERIFY(bus->simulator().unplug(Board1));
        QTRY_VERIFY_WITH_TIMEOUT(
            sample(metrics(port), QStringLiteral("movexa_line_state{line=\"Deska1\"}")) != 0.0,
            15000);

        QVERIFY(movexa.stop());
        // Every event line in the files exactly once, in order: what the console printed.
        QStringList written;
        int files = 0;
        for (int number = 1000; number >= 1; --number) {
            const QString old = EventFileRotation::numberedPath(station->eventFilePath(), number);
            if (QFile::exists(old)) {
                written << fileLines(old);
                ++files;
            }
        }
        written << fileLines(station->eventFilePath());
        QVERIFY2(files >= 3, qPrintable(QString::number(files)));
        const QStringList printed = eventLines(movexa.output());
        QVERIFY(printed.size() > 20);
        QCOMPARE(written.mid(written.size() - printed.size()), printed);
    }

    // Started by systemd (a notification socket of the test's): READY once up, then watchdog
    // pings from the window thread; none while that thread hangs, and again once it runs.
    void watchdogFollowsTheWindowThread()
    {
        station->closeDatabase();
        const QString socketPath = station->path(QStringLiteral("notify.sock"));
        NotifySocket notify(socketPath);
        const QString blockFile = station->path(QStringLiteral("block"));
        DispatcherProcess movexa(
            QStringLiteral(MOVEXA_PROGRAM),
            environment({{QStringLiteral("NOTIFY_SOCKET"), socketPath},
                         {QStringLiteral("WATCHDOG_USEC"), QStringLiteral("300000")},
                         {QStringLiteral("MOVEXA_BLOCK_FILE"), blockFile}}));
        QStringList messages;
        QTRY_VERIFY_WITH_TIMEOUT(
            (messages += notify.received(), countOf(messages, QStringLiteral("READY=1")) == 1),
            20000);
        QVERIFY(movexa.waitForEvent(QStringLiteral("Program spuštěn")));
        QTRY_VERIFY_WITH_TIMEOUT(
            (messages += notify.received(), countOf(messages, QStringLiteral("WATCHDOG=1")) >= 3),
            5000);

        writeFile(blockFile, "");
        QTest::qWait(400); // the hook takes the thread within 100 ms; pings sent before go
        notify.received();
        QTest::qWait(1000); // more than six intervals
        QCOMPARE(countOf(notify.received(), QStringLiteral("WATCHDOG=1")), 0);

        QFile::remove(blockFile);
        messages.clear();
        QTRY_VERIFY_WITH_TIMEOUT(
            (messages += notify.received(), countOf(messages, QStringLiteral("WATCHDOG=1")) >= 2),
            5000);
        QVERIFY(movexa.stop());
        QVERIFY(countOf(notify.received(), QStringLiteral("STOPPING=1")) == 1);
    }

    // movexa_open_calls is the database's count of open calls, not the call list's window of
    // rows: with more open calls than the list holds, at every scrape, and following calls
    // resolved on another workstation.
    void openCallsAreCountedInTheDatabase_data()
    {
        QTest::addColumn<int>("open");
        QTest::newRow("705") << 705;
        QTest::newRow("1200") << 1200;
    }
    void openCallsAreCountedInTheDatabase()
    {
        QFETCH(int, open);
        const QString insert = QStringLiteral(
            "INSERT INTO Volani (IdModem, IdMobil, CasPrijmu, CasVyrizeni, PrijatyKod) WITH "
            "RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < ?) SELECT 0, -1, "
            "Now() - k / 86400.0, %1, 'SN-1' FROM n");
        station->dm().ExecuteSql(insert.arg(QStringLiteral("NULL")), {open});
        station->dm().ExecuteSql(insert.arg(QStringLiteral("Now()")), {300});
        station->closeDatabase();
        const QString port = freePort();
        DispatcherProcess movexa(QStringLiteral(MOVEXA_PROGRAM),
                                 environment({{QStringLiteral("MOVEXA_METRICS"), port}}));
        QVERIFY(movexa.waitForEvent(QStringLiteral("Program spuštěn")));
        for (int scrape = 0; scrape < 4; ++scrape)
            QCOMPARE(sample(metrics(port), QStringLiteral("movexa_open_calls")), double(open));
        // Another workstation resolves the oldest 100.
        station->dm().ExecuteSql(
            QStringLiteral("UPDATE Volani SET CasVyrizeni = Now() WHERE "
                           "IdVolani IN (SELECT IdVolani FROM Volani WHERE "
                           "CasVyrizeni IS NULL ORDER BY IdVolani LIMIT 100)"));
        station->closeDatabase();
        QCOMPARE(sample(metrics(port), QStringLiteral("movexa_open_calls")), double(open - 100));
        QVERIFY(movexa.stop());
    }

    // movexa-backup taken while the board sends 100 calls: each backup opens, passes the
    // integrity check and holds every call committed before it started. A restore is refused
    // while the dispatcher runs and puts the backup in place once it is stopped.
    void backupWhileCallsComeIn()
    {
        station->closeDatabase();
        DispatcherProcess movexa(QStringLiteral(MOVEXA_PROGRAM), environment());
        QVERIFY(movexa.waitForEvent(QStringLiteral("Program spuštěn")));
        QTRY_VERIFY_WITH_TIMEOUT(
            bus->simulator().commandLog(Board1).contains(QStringLiteral("AT@MOD?")), 10000);
        const QString folder = station->path(QStringLiteral("Backups"));
        QStringList backups;
        QList<QStringList> contents;
        for (int k = 1; k <= 100; ++k) {
            QVERIFY(placeCall(1 + k % 3));
            if (k % 25 == 0) {
                const QStringList committed =
                    station->rows(QStringLiteral("SELECT IdVolani FROM Volani ORDER BY IdVolani"));
                const QString file = makeBackup({QStringLiteral("--keep"), QStringLiteral("2")});
                QVERIFY(QFile::exists(file));
                QCOMPARE(DatabaseBackup::integrityCheck(file), QStringLiteral("ok"));
                const QStringList inBackup = callKeys(file);
                QVERIFY(inBackup.size() >= committed.size());
                QCOMPARE(inBackup.mid(0, committed.size()), committed);
                backups << file;
                contents << inBackup;
            }
            QTest::qWait(10);
            // Names are to the second: the next backup must not take the same name.
            if (k % 25 == 24)
                QTest::qWait(1000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(volaniRows(), 100, 20000);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);

        // The one before the last: taken well before the last calls came.
        const QString restored = backups[2];
        QVERIFY(contents[2].size() < 100);
        QString said;
        QCOMPARE(runBackupProgram({QStringLiteral("--restore"), restored}, &said), 3);
        QVERIFY2(said.contains(QStringLiteral("běží dispečink")), qPrintable(said));
        QCOMPARE(volaniRows(), 100);

        QVERIFY(movexa.stop());
        QCOMPARE(runBackupProgram({QStringLiteral("--restore"), restored}, &said), 0);
        QCOMPARE(callKeys(station->databasePath()), contents[2]);
    }

    // A restore is refused while any program has the database file open, whatever data folder
    // the restore is given: a dispatcher of another data folder (a second workstation on the
    // shared file) and the sqlite3 shell. Each is found among the processes and by a lock on
    // the file, which tells of a program on another computer too: an idle dispatcher in
    // rollback-journal mode (a network share) holds its own. The dispatcher goes on writing into
    // the same file.
    void restoreRefusedWhileTheFileIsOpen_data()
    {
        QTest::addColumn<bool>("dispatcher");
        QTest::addColumn<QString>("journal");
        QTest::newRow("dispatcher of another data folder") << true << QString();
        QTest::newRow("dispatcher in rollback-journal mode") << true << QStringLiteral("delete");
        QTest::newRow("sqlite3 shell") << false << QString();
    }
    void restoreRefusedWhileTheFileIsOpen()
    {
        QFETCH(bool, dispatcher);
        QFETCH(QString, journal);
        station->closeDatabase();
        const QString backup = makeBackup();
        QVERIFY(QFile::exists(backup));
        const QString otherHome = station->path(QStringLiteral("other"));

        std::unique_ptr<DispatcherProcess> movexa;
        std::unique_ptr<SqliteShell> shell;
        if (dispatcher) {
            movexa = std::make_unique<DispatcherProcess>(
                QStringLiteral(MOVEXA_PROGRAM),
                environment({{QStringLiteral("MOVEXA_SQLITE_JOURNAL"), journal}}));
            QVERIFY(movexa->waitForEvent(QStringLiteral("Program spuštěn")));
            QTRY_VERIFY_WITH_TIMEOUT(
                bus->simulator().commandLog(Board1).contains(QStringLiteral("AT@MOD?")), 10000);
        } else {
            shell = std::make_unique<SqliteShell>(
                station->databasePath(), "SELECT count(*) FROM Volani;\n",
                [this] { return QFile::exists(station->databasePath() + QStringLiteral("-shm")); });
        }
        QString said;
        const SqliteJournalMode::FileIdentity before =
            SqliteJournalMode::identity(station->databasePath());
        QCOMPARE(runBackupProgram({QStringLiteral("--restore"), backup}, &said, {}, otherHome), 3);
        QVERIFY2(
            said.contains(QStringLiteral("Obnova odmítnuta")) &&
                said.contains(dispatcher ? QStringLiteral(" Movexa")
                                         : QStringLiteral(" sqlite3")) &&
                said.contains(QStringLiteral("zámek souboru ") + station->databasePath() + u' '),
            qPrintable(said));
        QCOMPARE(SqliteJournalMode::identity(station->databasePath()).inode, before.inode);
        QVERIFY(
            QDir(station->sharedFolder())
                .entryList({QStringLiteral("*.before-restore-*"), QStringLiteral("*.restoring")})
                .isEmpty());
        if (dispatcher) {
            QVERIFY(placeCall(1));
            QTRY_COMPARE_WITH_TIMEOUT(volaniRows(), 1, 10000);
            QVERIFY(movexa->stop());
            QCOMPARE(callKeys(station->databasePath()).size(), 1);
        }
    }

    // The dispatcher's data module marks its use of the file for as long as it has it open, so
    // that an idle connection is seen by a restore on another computer (no SQLite lock of this
    // process meets the hold's; only the mark does).
    void openDatabaseIsMarkedInUse()
    {
        station->dm();
        DatabaseFileHold hold(station->databasePath());
        QVERIFY(!hold.take().isEmpty());
        hold.release();
        station->closeDatabase();
        QCOMPARE(hold.take(), QStringList());
    }

    // The restored file is the data folder's alone at once, whatever rights the backup had.
    void restoredFileIsPrivate()
    {
        station->closeDatabase();
        const QString backup = makeBackup();
        QString said;
        QVERIFY(QFile::setPermissions(backup, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QCOMPARE(runBackupProgram({QStringLiteral("--restore"), backup}, &said), 0);
        QCOMPARE(QFile::permissions(station->databasePath()) & 0x0FFF,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(QFile::permissions(station->databasePath()) & 0x00FF, QFileDevice::Permissions());
    }

    // With a server URL movexa-backup runs pg_dump: a dump pg_restore reads. A password in the
    // URL reaches pg_dump (through its environment) and is shown nowhere.
    void pgDumpOfAServerDatabase()
    {
        if (PostgresServer::binaries().isEmpty())
            QSKIP("no PostgreSQL server binaries");
        PostgresServer server;
        QVERIFY2(server.init(), qPrintable(server.error()));
        QVERIFY(server.createDatabase(QStringLiteral("movexa")));
        QVERIFY(server.psql(QStringLiteral("movexa"),
                            QStringLiteral("CREATE TABLE Volani (IdVolani integer); INSERT INTO "
                                           "Volani VALUES (1), (2)")));
        const QString folder = station->path(QStringLiteral("Dumps"));
        // The server takes passwords only (SCRAM over TLS); its URL carries the password.
        const QString url = server.url(QStringLiteral("movexa"));
        QVERIFY(url.contains(u':' + server.password() + u'@'));
        QString said;
        QCOMPARE(runBackupProgram({QStringLiteral("--folder"), folder}, &said, url), 0);
        QVERIFY2(said.contains(QStringLiteral("Záloha databáze vytvořena")), qPrintable(said));
        QVERIFY(!said.contains(server.password()));
        const QStringList dumps =
            QDir(folder).entryList({QStringLiteral("Movexa-*.dump")}, QDir::Files);
        QCOMPARE(dumps.size(), 1);
        QProcess list;
        list.start(QStringLiteral("pg_restore"),
                   {QStringLiteral("--list"), QDir(folder).filePath(dumps.first())});
        QVERIFY(list.waitForFinished(20000));
        QCOMPARE(list.exitCode(), 0);
        QVERIFY(QString::fromUtf8(list.readAll()).contains(QStringLiteral("TABLE public volani")));
    }

    // The daily backup in the dispatcher: made and told as an event; a folder that cannot be
    // written is an event and a failed backup on the endpoint, and the dispatcher goes on.
    void dailyBackupInTheDispatcher_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("made") << true;
        QTest::newRow("folder cannot be written") << false;
    }
    void dailyBackupInTheDispatcher()
    {
        QFETCH(bool, writable);
        writeFile(station->path(QStringLiteral("blocker")), "");
        const QString folder =
            station->path(writable ? QStringLiteral("Daily") : QStringLiteral("blocker/Daily"));
        station->dm().SetSetting(QStringLiteral("BACKUPTIME"), QStringLiteral("0:00"));
        station->dm().SetSetting(QStringLiteral("BACKUPFOLDER"), folder);
        station->closeDatabase();
        const QString port = freePort();
        DispatcherProcess movexa(QStringLiteral(MOVEXA_PROGRAM),
                                 environment({{QStringLiteral("MOVEXA_METRICS"), port}}));
        QVERIFY(movexa.waitForEvent(writable ? QStringLiteral("Záloha databáze vytvořena: ")
                                             : QStringLiteral("Záloha databáze se nezdařila")));
        const QString text = metrics(port);
        QCOMPARE(sample(text, QStringLiteral("movexa_last_backup_success")), writable ? 1.0 : 0.0);
        QVERIFY(sample(text, QStringLiteral("movexa_last_backup_timestamp_seconds")) > 1.7e9);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("Movexa-*.db")}, QDir::Files).size(),
                 writable ? 1 : 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            bus->simulator().commandLog(Board1).contains(QStringLiteral("AT@MOD?")), 10000);
        QVERIFY(placeCall(1));
        QTRY_COMPARE_WITH_TIMEOUT(volaniRows(), 1, 10000);
        QVERIFY(movexa.stop());
    }
};

QTEST_MAIN(TestHealthProcess)
#include "tst_healthprocess.moc"
