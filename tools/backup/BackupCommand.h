#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What movexa-backup does, apart from reading its arguments: a backup of the SQLite file (the
// same as the dispatcher's daily one) or, for a PostgreSQL URL, a pg_dump; and the restore of
// an SQLite backup while no program has the database file open.
namespace BackupCommand {

struct Outcome
{
    int exitCode = 0;
    QString message; // for the console
};

Outcome Backup(const QString& database, const QString& folder, int keep);
Outcome Restore(const QString& home, const QString& database, const QString& backupFile);

// pg_dump's arguments for a URL: the password does not go on the command line (where any user
// of the computer reads it) but into the environment's PGPASSWORD.
struct DumpCommand
{
    QStringList arguments;
    QString password;
};
DumpCommand PgDumpCommand(const QString& url, const QString& targetFile);

} // namespace BackupCommand
