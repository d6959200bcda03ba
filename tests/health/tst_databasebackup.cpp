#include "BackupSchedule.h"
#include "Clock.h"
#include "DatabaseBackup.h"
#include "DatabaseFileHold.h"
#include "SqliteShell.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <optional>

#include <sqlite3.h>

namespace {

// A connection of the test's own straight on the file, as another writer of the database.
class Db
{
public:
    explicit Db(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~Db() { sqlite3_close_v2(db_); }
    // 0 when the engine took it, its code otherwise; never waits for a lock.
    int exec(const QString& sql) const
    {
        return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    QList<qint64> keys() const
    {
        QList<qint64> keys;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "SELECT IdVolani FROM Volani ORDER BY IdVolani", -1, &statement,
                           nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            keys << sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return keys;
    }

private:
    sqlite3* db_ = nullptr;
};

QList<qint64> keysOf(const QString& path)
{
    return Db(path).keys();
}

} // namespace

class TestDatabaseBackup : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString database;

    // A write-ahead database of a few megabytes (the copy takes many steps) with 200 calls.
    void makeDatabase()
    {
        database = dir.filePath(QStringLiteral("Movexa.db"));
        QFile::remove(database);
        Db db(database);
        QCOMPARE(db.exec(QStringLiteral("PRAGMA journal_mode = WAL")), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("CREATE TABLE Volani (IdVolani INTEGER PRIMARY KEY, "
                                        "PrijatyKod TEXT)")),
                 SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                        "FROM n WHERE i < 200) INSERT INTO Volani (PrijatyKod) "
                                        "SELECT hex(randomblob(8000)) FROM n")),
                 SQLITE_OK);
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        makeDatabase();
        Clock::resetSource();
    }

    // Calls are committed by another connection between every step of the copy, none waiting
    // for it; the copy is of the moment it began: every call committed before, none after, and
    // it passes the integrity check.
    void consistentWhileCallsAreWritten()
    {
        Db writer(database);
        const QList<qint64> before = writer.keys();
        int steps = 0;
        int refused = 0;
        const QString target = dir.filePath(QStringLiteral("copy.db"));
        const DatabaseBackup::Result result = DatabaseBackup::copy(database, target, [&] {
            ++steps;
            if (writer.exec(QStringLiteral("INSERT INTO Volani (PrijatyKod) VALUES ('during')")) !=
                SQLITE_OK)
                ++refused;
        });
        QVERIFY2(result.ok, qPrintable(result.message));
        QVERIFY(steps > 10);
        QCOMPARE(refused, 0);
        QCOMPARE(keysOf(target), before);
        QCOMPARE(DatabaseBackup::integrityCheck(target), QStringLiteral("ok"));
        QCOMPARE(writer.keys().size(), before.size() + steps);
        QVERIFY(!QFile::exists(target + QStringLiteral("-wal")));
    }

    // Only the newest backups stay; another file in the folder is left alone.
    void keepsTheSetNumber()
    {
        const QString folder = dir.filePath(QStringLiteral("Backups"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile other(QDir(folder).filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        const QDateTime first(QDate(2026, 12, 1), QTime(3, 0));
        for (int day = 0; day < 4; ++day) {
            const auto result = DatabaseBackup::backupInto(database, folder, first.addDays(day), 2);
            QVERIFY2(result.ok, qPrintable(result.message));
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("Movexa-20261203-030000.db"),
                              QStringLiteral("Movexa-20261204-030000.db"),
                              QStringLiteral("notes.txt")}));
    }

    // A folder that cannot be made (a file is in its way; root may write anywhere else) fails
    // with the reason, a damaged copy fails its check.
    void failuresAreReported()
    {
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto unwritable =
            DatabaseBackup::backupInto(database, dir.filePath(QStringLiteral("blocker/Backups")),
                                       QDateTime::currentDateTime(), 3);
        QVERIFY(!unwritable.ok);
        QVERIFY2(unwritable.message.contains(QStringLiteral("blocker/Backups")),
                 qPrintable(unwritable.message));

        const QString damaged = dir.filePath(QStringLiteral("damaged.db"));
        QVERIFY(DatabaseBackup::copy(database, damaged).ok);
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(file.size() / 2);
        file.write(QByteArray(16384, '\x5a'));
        file.close();
        QVERIFY(DatabaseBackup::integrityCheck(damaged) != QStringLiteral("ok"));
    }

    // The schedule makes one backup a day once its time has come, in a thread, on the program
    // clock; a failed one is its result, and the schedule goes on.
    void dailyAtTheSetTime()
    {
        QDateTime now(QDate(2026, 12, 14), QTime(2, 59));
        Clock::setSource([&now] { return now.toUTC(); });
        const QString folder = dir.filePath(QStringLiteral("Daily"));
        QDir(folder).removeRecursively();
        BackupSchedule schedule(database, folder, QTime(3, 0), 7);
        int finished = 0;
        connect(&schedule, &BackupSchedule::finished, this, [&finished] { ++finished; });
        schedule.Check();
        QVERIFY(!schedule.running());
        now = now.addSecs(60);
        schedule.Check();
        QVERIFY(schedule.running());
        QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 10000);
        QVERIFY(schedule.lastResult()->ok);
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("Movexa-20261214-030000.db"))));
        now = now.addSecs(3600);
        schedule.Check();
        QVERIFY(!schedule.running());
        // A new schedule (a restart) sees today's backup in the folder.
        BackupSchedule restarted(database, folder, QTime(3, 0), 7);
        restarted.Check();
        QVERIFY(!restarted.running());
        now = now.addDays(1);
        QFile::remove(database);
        restarted.Check();
        QVERIFY(restarted.running());
        int failed = 0;
        connect(&restarted, &BackupSchedule::finished, this, [&failed] { ++failed; });
        QTRY_COMPARE_WITH_TIMEOUT(failed, 1, 10000);
        QVERIFY(!restarted.lastResult()->ok);
        Clock::resetSource();
    }

    // A connection of another program on the write-ahead database is found twice: among that
    // process's open files and by SQLite's locks, which it holds while it is open and which
    // tell of a process that /proc does not show (another user's). While the hold is taken no
    // other connection can begin; once that program is gone nothing holds the file.
    void holdFindsAnotherProgram()
    {
        std::optional<SqliteShell> shell;
        shell.emplace(database, "SELECT count(*) FROM Volani;\n",
                      [this] { return QFile::exists(database + QStringLiteral("-shm")); });
        DatabaseFileHold hold(database);
        const QStringList holders = hold.take();
        QVERIFY2(holders.size() == 3, qPrintable(holders.join(" / ")));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ sqlite3$")).match(holders[0]).hasMatch(),
                 qPrintable(holders[0]));
        QVERIFY(holders[1].startsWith(QStringLiteral("zámek souboru ") + database + u' '));
        QVERIFY(holders[2].startsWith(QStringLiteral("zámek souboru ") + database +
                                      QStringLiteral("-shm ")));
        hold.release();
        shell.reset();
        QCOMPARE(DatabaseFileHold::openingProcesses(database), QStringList());
        QCOMPARE(hold.take(), QStringList());
        // Held: another program's connection cannot read.
        QProcess reader;
        reader.start(QStringLiteral("sqlite3"),
                     {database, QStringLiteral("SELECT count(*) FROM Volani;")});
        QVERIFY(reader.waitForFinished(10000));
        QVERIFY2(reader.exitCode() != 0, reader.readAllStandardOutput().constData());
        hold.release();
        reader.start(QStringLiteral("sqlite3"),
                     {database, QStringLiteral("SELECT count(*) FROM Volani;")});
        QVERIFY(reader.waitForFinished(10000));
        QCOMPARE(reader.readAllStandardOutput().trimmed(), QByteArray("200"));
    }

    // A program's mark of use is seen by the hold while it lasts (here a mark of this process:
    // the mark is of its own open file description, which the hold's lock meets all the same).
    void markOfUseIsSeen()
    {
        int mark = DatabaseFileHold::MarkInUse(database);
        QVERIFY(mark >= 0);
        DatabaseFileHold hold(database);
        const QStringList holders = hold.take();
        QCOMPARE(holders.size(), 1);
        QVERIFY2(holders[0].startsWith(QStringLiteral("zámek souboru ") + database + u' '),
                 qPrintable(holders[0]));
        DatabaseFileHold::EndUse(mark);
        QCOMPARE(mark, -1);
        QCOMPARE(hold.take(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDatabaseBackup)
#include "tst_databasebackup.moc"
