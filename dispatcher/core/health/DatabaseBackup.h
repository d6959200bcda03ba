#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// An online copy of the SQLite database, taken with SQLite's backup API while the dispatcher
// goes on writing calls: a few pages at a time from a read snapshot (write-ahead log), so a
// registration never waits for it. The copy is checked with PRAGMA integrity_check before it
// counts, and only the newest backups are kept.
namespace DatabaseBackup {

constexpr int pagesPerStep = 64;
constexpr auto filePrefix = "Movexa-";
constexpr auto fileSuffix = ".db";

struct Result
{
    bool ok = false;
    QString file;    // the backup written (also when it failed the check, then removed)
    QString message; // why it failed; the integrity check's first answer otherwise
    qint64 bytes = 0;
    QDateTime finished;  // UTC
    QStringList removed; // older backups that went to keep the set number
};

// The name of a backup made at that time, e.g. Movexa-20261214-031500.db.
QString fileName(const QDateTime& localTime);

// Copies the database at sourcePath to targetPath (written beside as a temporary file and
// renamed when it passed the check). betweenSteps, when given, runs after every step (tests).
Result copy(const QString& sourcePath, const QString& targetPath,
            const std::function<void()>& betweenSteps = {});

// The backup of sourcePath into folder (made when missing) at that time, then all but the
// newest keep backups of the folder removed.
Result backupInto(const QString& sourcePath, const QString& folder, const QDateTime& localTime,
                  int keep);

// Removes all but the newest keep backups (by name, which sorts by time) of the folder.
QStringList prune(const QString& folder, int keep);

// "ok", or the first problem the integrity check reports; with an error text when the file
// cannot be opened.
QString integrityCheck(const QString& path);

} // namespace DatabaseBackup
