/*
 * Runs the backup tool's two jobs and reports each one as an exit code with a console message.
 * Backup sends a server URL to Dump, which runs pg_dump with the password moved out of the URL by
 * PgDumpCommand and then prunes older dumps. Any other location goes to
 * DatabaseBackup::backupInto. Restore works only on a database file: it refuses while JournalLock
 * or DatabaseFileHold reports a holder, checks the backup's integrity, copies it beside the
 * database, keeps the old file under a timestamped name and renames the copy into place while the
 * hold is taken.
 */
#include "BackupCommand.h"

#include "DatabaseBackup.h"
#include "DatabaseConnection.h"
#include "DatabaseFileHold.h"
#include "JournalLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cstdio>

namespace BackupCommand {

DumpCommand PgDumpCommand(const QString& url, const QString& targetFile)
{
    QUrl location(url);
    DumpCommand command;
    command.password = location.password();
    location.setPassword({});
    command.arguments = {QStringLiteral("--format=custom"), QStringLiteral("--file=") + targetFile,
                         QStringLiteral("--dbname=") + location.toString(QUrl::FullyEncoded)};
    return command;
}

namespace {

Outcome Dump(const QString& url, const QString& folder, int keep)
{
    if (!QDir().mkpath(folder))
        return {1, QStringLiteral("Složku %1 nelze vytvořit.").arg(folder)};
    // Takes the SQLite backup's name for the current time and replaces only its last suffix, so a
    // name a.b.db becomes a.b.dump.
    const QString name =
        QFileInfo(DatabaseBackup::fileName(QDateTime::currentDateTime())).completeBaseName() +
        QStringLiteral(".dump");
    const QString target = QDir(folder).filePath(name);
    const DumpCommand command = PgDumpCommand(url, target);
    QProcess dump;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With an empty password, any PGPASSWORD already in the environment stays as it is.
    if (!command.password.isEmpty())
        environment.insert(QStringLiteral("PGPASSWORD"), command.password);
    dump.setProcessEnvironment(environment);
    dump.setProcessChannelMode(QProcess::MergedChannels);
    dump.start(QStringLiteral("pg_dump"), command.arguments);
    if (!dump.waitForStarted(-1)) {
        return {1, QStringLiteral("pg_dump nelze spustit: ") + dump.errorString()};
    }
    // A crash or a non-zero exit removes the partial file, so it is never counted among the dumps
    // that are kept. The merged output goes through maskSecrets with the URL before it reaches the
    // console.
    if (!dump.waitForFinished(-1) || dump.exitStatus() != QProcess::NormalExit ||
        dump.exitCode() != 0) {
        QFile::remove(target);
        return {
            1, DatabaseConnection::maskSecrets(QStringLiteral("pg_dump se nezdařil: ") +
                                                   QString::fromLocal8Bit(dump.readAll()).trimmed(),
                                               url)};
    }
    // Only the dumps of this program are counted and removed.
    QDir dir(folder);
    // The names are in reverse name order, and indexes from keep on are removed: with keep 3 and
    // five dumps, the last two in this order go. A keep below 1 acts as 1. Pruning runs only after
    // a successful dump.
    const QStringList dumps =
        dir.entryList({QLatin1String(DatabaseBackup::filePrefix) + QStringLiteral("*.dump")},
                      QDir::Files, QDir::Name | QDir::Reversed);
    for (qsizetype i = std::max(keep, 1); i < dumps.size(); ++i)
        dir.remove(dumps[i]);
    return {0, QStringLiteral("Záloha databáze vytvořena: %1").arg(target)};
}

} // namespace

Outcome Backup(const QString& database, const QString& folder, int keep)
{
    if (DatabaseConnection::isUrl(database))
        return Dump(database, folder, keep);
    // backupInto receives keep itself and reports the files it removed, which are listed one per
    // line after the summary.
    const DatabaseBackup::Result result =
        DatabaseBackup::backupInto(database, folder, QDateTime::currentDateTime(), keep);
    if (!result.ok)
        return {1, QStringLiteral("Záloha databáze se nezdařila (%1): %2")
                       .arg(result.file, result.message)};
    QString text = QStringLiteral("Záloha databáze vytvořena: %1 (%2 B, kontrola integrity: %3)")
                       .arg(result.file)
                       .arg(result.bytes)
                       .arg(result.message);
    for (const QString& removed : result.removed)
        text += QStringLiteral("\nOdstraněna starší záloha: ") + removed;
    return {0, text};
}

Outcome Restore(const QString& home, const QString& database, const QString& backupFile)
{
    // Exit code 2 marks a job this tool does not do, 3 a refusal because something holds the data,
    // and 1 a failure.
    if (DatabaseConnection::isUrl(database))
        return {2, QStringLiteral("Databázi na serveru PostgreSQL obnovte příkazem pg_restore "
                                  "(viz README).")};
    const QStringList running = JournalLock::heldIn(home);
    if (!running.isEmpty())
        return {3, QStringLiteral("Obnova odmítnuta: v datové složce %1 běží dispečink (%2). "
                                  "Nejdříve ho zastavte.")
                       .arg(home, running.join(QStringLiteral(", ")))};
    // Any program with the file open (a workstation of another data folder on the shared file,
    // the reports, the sqlite3 shell) would go on with the replaced file and lose what it writes.
    const auto refused = [&database](const QStringList& holders) {
        // The lambda is built once and used for both checks of holders: before the backup is
        // examined and again just before the rename.
        return Outcome{3, QStringLiteral("Obnova odmítnuta: databázi %1 má otevřenou jiný program "
                                         "(%2). Nejdříve ho ukončete.")
                              .arg(database, holders.join(QStringLiteral(", ")))};
    };
    DatabaseFileHold hold(database);
    if (const QStringList holders = hold.take(); !holders.isEmpty())
        return refused(holders);
    hold.release(); // the copy below opens the database
    // Anything but the exact text ok from the check stops the restore before the database is
    // touched.
    const QString check = DatabaseBackup::integrityCheck(backupFile);
    if (check != QLatin1String("ok"))
        return {
            1, QStringLiteral("Záloha %1 neprošla kontrolou integrity: %2").arg(backupFile, check)};
    // The database as it was stays beside, so that a restore of the wrong file can be undone.
    const QString kept = database + QStringLiteral(".before-restore-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString part = database + QStringLiteral(".restoring");
    // A leftover copy from an earlier run is removed first, since QFile::copy does not overwrite
    // an existing file.
    QFile::remove(part);
    // The copy keeps the backup's rights; the data folder's file is the user's alone from the
    // start.
    if (!QFile::copy(backupFile, part) ||
        !QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QFile::remove(part);
        return {1, QStringLiteral("Zálohu %1 nelze zkopírovat do %2.").arg(backupFile, part)};
    }
    if (QFile::exists(database)) {
        // A write-ahead log beside the old file belongs to it, not to the restored one.
        const DatabaseBackup::Result before = DatabaseBackup::copy(database, kept);
        if (!before.ok) {
            QFile::remove(part);
            return {1, QStringLiteral("Dosavadní databázi nelze uschovat (%1): %2")
                           .arg(kept, before.message)};
        }
    }
    // Looked at again right before the file is replaced; the locks keep new connections out
    // until it is.
    if (const QStringList holders = hold.take(); !holders.isEmpty()) {
        // On a late holder, both files this restore made are removed, and the database stays as it
        // was.
        hold.release();
        QFile::remove(part);
        QFile::remove(kept);
        return refused(holders);
    }
    // Both files go while the hold is taken and before the rename, so neither is left next to the
    // restored database.
    QFile::remove(database + QStringLiteral("-wal"));
    QFile::remove(database + QStringLiteral("-shm"));
    // The part file sits in the database's folder, so the rename stays within one file system. The
    // hold is released whether the rename succeeds or not.
    const bool renamed =
        ::rename(QFile::encodeName(part).constData(), QFile::encodeName(database).constData()) == 0;
    hold.release();
    if (!renamed)
        return {1, QStringLiteral("Obnovenou databázi nelze přejmenovat na %1.").arg(database)};
    return {0, QStringLiteral("Databáze %1 obnovena ze zálohy %2; dosavadní databáze uschována "
                              "jako %3.")
                   .arg(database, backupFile, QFile::exists(kept) ? kept : QStringLiteral("-"))};
}

} // namespace BackupCommand
