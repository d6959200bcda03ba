/*
 * Backs up an SQLite database with its online backup API. copy() writes pages into a ".part" file,
 * closes it, runs an integrity check and only then renames it to the target, so a file gets its
 * final name only after its check passed. backupInto() names the file after the local time in a
 * folder it creates, then prune() keeps the newest files. Each failure path removes the ".part"
 * file and returns a Result whose message holds the reason.
 */
#include "DatabaseBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>

namespace DatabaseBackup {

namespace {

QString errorOf(sqlite3* db)
{
    // sqlite3_open_v2 leaves a null handle when it could not allocate one, hence the out-of-memory
    // text.
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

struct Handle
{
    sqlite3* db = nullptr;
    // The handle closes on every return path. Closing a null handle does nothing, and a handle
    // from a failed open still has to be closed.
    ~Handle() { sqlite3_close_v2(db); }
};

bool open(Handle& handle, const QString& path, int flags, QString& error)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle.db, flags, nullptr) !=
        SQLITE_OK) {
        error = errorOf(handle.db);
        return false;
    }
    sqlite3_busy_timeout(handle.db, 2000);
    return true;
}

bool exec(sqlite3* db, const char* sql, QString& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return false;
}

QString journalMode(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return mode.toLower();
}

// The pages, step by step; false with the reason when the copy did not complete.
bool copyPages(sqlite3* source, sqlite3* target, const std::function<void()>& betweenSteps,
               QString& error)
{
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) {
        error = errorOf(target);
        return false;
    }
    int rc = SQLITE_OK;
    // Busy or locked steps are retried after 5 ms instead of ending the copy; any other code,
    // whether DONE or an error, ends the loop.
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        rc = sqlite3_backup_step(backup, pagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(5);
        // betweenSteps runs after every step that did not finish the copy.
        if (betweenSteps && rc != SQLITE_DONE)
            betweenSteps();
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}

} // namespace

QString fileName(const QDateTime& localTime)
{
    return QLatin1String(filePrefix) + localTime.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QLatin1String(fileSuffix);
}

QString integrityCheck(const QString& path)
{
    Handle handle;
    QString error;
    if (!open(handle, path, SQLITE_OPEN_READONLY, error))
        return error;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle.db, "PRAGMA integrity_check", -1, &statement, nullptr) !=
        SQLITE_OK)
        return errorOf(handle.db);
    QString answer;
    if (sqlite3_step(statement) == SQLITE_ROW)
        answer =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    else
        answer = errorOf(handle.db);
    sqlite3_finalize(statement);
    return answer;
}

Result copy(const QString& sourcePath, const QString& targetPath,
            const std::function<void()>& betweenSteps)
{
    Result result;
    result.file = targetPath;
    // Pages go to a side file first, so an existing target is replaced only by a copy that passed
    // its check. A leftover from an earlier failed run is removed before the file is opened.
    const QString partPath = targetPath + QStringLiteral(".part");
    QFile::remove(partPath);
    {
        Handle source;
        Handle target;
        QString error;
        if (!QFileInfo(sourcePath).isFile()) {
            result.message = QStringLiteral("databáze %1 neexistuje").arg(sourcePath);
            return result;
        }
        if (!open(source, sourcePath, SQLITE_OPEN_READONLY, error) ||
            !open(target, partPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error)) {
            result.message = error;
            QFile::remove(partPath);
            return result;
        }
        // With the write-ahead log a read transaction is a snapshot that writers do not wait
        // for: the copy is of one moment and never restarts. With the rollback journal each
        // step holds the file only for its few pages.
        const bool snapshot = journalMode(source.db) == QLatin1String("wal");
        if (snapshot && (!exec(source.db, "BEGIN", error) ||
                         !exec(source.db, "SELECT COUNT(*) FROM sqlite_master", error))) {
            result.message = error;
            QFile::remove(partPath);
            return result;
        }
        const bool copied = copyPages(source.db, target.db, betweenSteps, error);
        if (snapshot)
            exec(source.db, "COMMIT", error);
        // The copy is a file of its own: no write-ahead log beside it.
        if (copied)
            exec(target.db, "PRAGMA journal_mode = DELETE", error);
        if (!copied) {
            result.message = error;
            QFile::remove(partPath);
            return result;
        }
    }
    const QString check = integrityCheck(partPath);
    // integrityCheck returns the first row, which reads "ok" for a sound file; any other row, or
    // an error text, fails the backup.
    if (check != QLatin1String("ok")) {
        result.message = QStringLiteral("kontrola integrity: ") + check;
        QFile::remove(partPath);
        return result;
    }
    // QFile::rename does not overwrite, so an existing file of the same name, for example from two
    // backups within one second, is removed first.
    QFile::remove(targetPath);
    if (!QFile::rename(partPath, targetPath)) {
        result.message = QStringLiteral("nelze přejmenovat %1").arg(partPath);
        QFile::remove(partPath);
        return result;
    }
    result.ok = true;
    result.message = check;
    result.bytes = QFileInfo(targetPath).size();
    result.finished = QDateTime::currentDateTimeUtc();
    return result;
}

Result backupInto(const QString& sourcePath, const QString& folder, const QDateTime& localTime,
                  int keep)
{
    // A folder that cannot be made still yields a Result with the intended file name and a finish
    // time.
    if (!QDir().mkpath(folder)) {
        Result result;
        result.file = QDir(folder).filePath(fileName(localTime));
        result.message = QStringLiteral("složku %1 nelze vytvořit").arg(folder);
        result.finished = QDateTime::currentDateTimeUtc();
        return result;
    }
    Result result = copy(sourcePath, QDir(folder).filePath(fileName(localTime)));
    result.finished = QDateTime::currentDateTimeUtc();
    // Pruning runs only after a good copy, so a failing backup never removes older ones.
    if (result.ok)
        result.removed = prune(folder, keep);
    return result;
}

QStringList prune(const QString& folder, int keep)
{
    QDir dir(folder);
    const QStringList backups =
        dir.entryList({QLatin1String(filePrefix) + u'*' + QLatin1String(fileSuffix)}, QDir::Files,
                      QDir::Name | QDir::Reversed);
    QStringList removed;
    // Names sort newest first, so the first max(keep, 1) files survive; with keep 7 and nine
    // files, the two oldest go. Only removals that succeeded are reported.
    for (qsizetype i = std::max(keep, 1); i < backups.size(); ++i) {
        if (dir.remove(backups[i]))
            removed << dir.filePath(backups[i]);
    }
    return removed;
}

} // namespace DatabaseBackup
