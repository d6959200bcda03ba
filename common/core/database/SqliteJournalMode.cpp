/*
 * Decides where an SQLite file's commits are journaled and reports the outcome.
 * isNetworkFileSystem matches the statfs type of the file or its folder against a fixed table.
 * apply uses it, with an environment override, to choose the rollback journal or write-ahead
 * logging, then reads back the mode SQLite really took and builds a Czech event text from it.
 * identity records a file's device and inode when it is opened. unavailableReason compares that
 * identity and the current write rights to say why the file can no longer take commits.
 */
#include "SqliteJournalMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace SqliteJournalMode {
namespace {

// Pairs a statfs f_type value with the name handed back through typeName.
struct FileSystem
{
    unsigned long magic;
    const char* name;
};

// statfs magic numbers of file systems whose locks or shared memory span several computers.
constexpr FileSystem networkFileSystems[] = {
    {0x6969, "nfs"},        {0x517B, "smb"},      {0xFF534D42, "cifs"}, {0xFE534D42, "smb2"},
    {0x73757245, "coda"},   {0x5346414F, "afs"},  {0x6B414653, "afs"},  {0x00C36400, "ceph"},
    {0x01021997, "9p"},     {0x65735546, "fuse"}, {0x01161970, "gfs2"}, {0x7461636F, "ocfs2"},
    {0x0BD00BD0, "lustre"}, {0x47504653, "gpfs"}, {0x564C, "ncp"},
};

QString currentMode(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next())
        return query.value(0).toString().toLower();
    return {};
}

} // namespace

bool isNetworkFileSystem(const QString& path, QString* typeName)
{
    // The file may not exist yet: its folder decides.
    const QFileInfo info(path);
    // For an existing file the file itself is queried; otherwise its folder, where the file will
    // be created.
    const QString folder = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    struct statfs status = {};
    // A failed statfs, such as for a missing folder, counts as local, and typeName is left
    // untouched.
    if (::statfs(QFile::encodeName(folder).constData(), &status) != 0)
        return false;
    for (const FileSystem& system : networkFileSystems) {
        // On a platform with a signed 32-bit f_type, a magic with the high bit set, such as
        // 0xFF534D42, comes back negative; the cast makes it compare equal to the table entry.
        if (static_cast<unsigned long>(status.f_type) == system.magic) {
            if (typeName)
                *typeName = QLatin1String(system.name);
            return true;
        }
    }
    return false;
}

QString apply(QSqlDatabase& db)
{
    // Native separators are for the message only; statfs gets the unconverted name.
    const QString path = QDir::toNativeSeparators(db.databaseName());
    QString typeName;
    const bool network = isNetworkFileSystem(db.databaseName(), &typeName);
    // MOVEXA_SQLITE_JOURNAL=delete keeps the rollback journal where a shared folder is not
    // recognised as one (and for tests that need a foreign lock to refuse reads).
    const bool forced = qEnvironmentVariable("MOVEXA_SQLITE_JOURNAL").toLower() ==
                        QLatin1String("delete");
    const QString wanted =
        network || forced ? QStringLiteral("delete") : QStringLiteral("wal");
    QSqlQuery query(db);
    QString mode;
    if (query.exec(QStringLiteral("PRAGMA journal_mode = ") + wanted) && query.next())
        mode = query.value(0).toString().toLower();
    // The reason is taken only when no mode came back; a refusal that still returned a row ends
    // the text without one.
    const QString failure = mode.isEmpty() ? query.lastError().text() : QString();
    // Releases the statement before currentMode runs another one on the same connection.
    query.finish();
    if (mode.isEmpty())
        mode = currentMode(db);
    QString text = mode == QLatin1String("wal")
                       ? QStringLiteral("Databáze %1: zápis s deníkem WAL (write-ahead log) a "
                                        "plnou synchronizací disku.")
                             .arg(path)
                       : QStringLiteral("Databáze %1: zápis s návratovým deníkem (rollback "
                                        "journal, režim %2).")
                             .arg(path, mode);
    if (network)
        text += QStringLiteral(" Soubor leží na síťovém souborovém systému (%1).").arg(typeName);
    // For example, when wal is wanted but the answer is still "delete", the text adds that wal
    // could not be set.
    if (mode != wanted)
        text += QStringLiteral(" Režim %1 nelze nastavit%2.")
                    .arg(wanted, failure.isEmpty() ? QString() : QStringLiteral(": ") + failure);
    return text;
}

FileIdentity identity(const QString& path)
{
    struct stat status = {};
    // A failed stat gives zeros, which unavailableReason reads as "identity unknown".
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {static_cast<unsigned long long>(status.st_dev),
            static_cast<unsigned long long>(status.st_ino)};
}

QString unavailableReason(const QString& path, const FileIdentity& opened)
{
    const QFileInfo info(path);
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct stat status = {};
    if (::stat(file.constData(), &status) != 0)
        return QStringLiteral("soubor databáze %1 nelze najít").arg(QDir::toNativeSeparators(path));
    // With inode 0 the identity was never known, so only existence and write rights are checked.
    if (opened.inode != 0 && (static_cast<unsigned long long>(status.st_dev) != opened.device ||
                              static_cast<unsigned long long>(status.st_ino) != opened.inode))
        return QStringLiteral("soubor databáze %1 byl nahrazen jiným souborem")
            .arg(QDir::toNativeSeparators(path));
    // With the effective rights, as the writes themselves would get them.
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) != 0 ||
        ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) != 0)
        return QStringLiteral("do databáze %1 nelze zapisovat").arg(QDir::toNativeSeparators(path));
    // Empty means the file is the one opened and can take commits.
    return {};
}

} // namespace SqliteJournalMode
