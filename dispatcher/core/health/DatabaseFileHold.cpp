/*
 * Finds other processes that have an SQLite database open, and takes write locks on its lock bytes
 * so no new connection gets in while the file is replaced. take() drops any earlier locks and
 * write-locks the database's lock range and, when it exists, the -shm lock range. It then adds the
 * processes that /proc shows with the database, -wal or -shm open. Processes are matched by device
 * and inode, not by path, so another name for the same file is still found. MarkInUse and EndUse
 * are the other side: a dispatcher's read lock on a byte that take() also covers.
 */
#include "DatabaseFileHold.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SQLite's locks on Unix: the lock bytes of the database file (pending, reserved and the shared
// range, 512 bytes from 1 GiB), followed by the dispatcher's mark of use, and, in write-ahead
// mode, the bytes of its shared memory up to the one every connection holds for its whole life.
constexpr long long lockBytesStart = 0x40000000;
// 0x40000000 + 512 is the first byte past SQLite's 512 lock bytes, so the 513-byte range from
// lockBytesStart covers SQLite's locks and this mark together.
constexpr long long inUseByte = lockBytesStart + 512;
constexpr long long lockBytesLength = 513;
constexpr long long sharedMemoryLocksStart = 120;
constexpr long long sharedMemoryLocksLength = 9;

struct Identity
{
    dev_t device;
    ino_t inode;
};

// Device and inode of the database and of its -wal and -shm where they exist; a missing file is
// left out, so the list can be empty.
QList<Identity> identities(const QString& databasePath)
{
    QList<Identity> found;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        struct stat info = {};
        if (::stat(QFile::encodeName(databasePath + suffix).constData(), &info) == 0)
            found.append({info.st_dev, info.st_ino});
    }
    return found;
}

QString programName(const QString& pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

} // namespace

DatabaseFileHold::DatabaseFileHold(const QString& databasePath) : path_(databasePath) {}

DatabaseFileHold::~DatabaseFileHold()
{
    release();
}

QStringList DatabaseFileHold::openingProcesses(const QString& databasePath)
{
    const QList<Identity> files = identities(databasePath);
    QStringList processes;
    if (files.isEmpty())
        return processes;
    // This process is skipped: its own descriptors, including the ones take() has just locked,
    // would always match.
    const QString self = QString::number(::getpid());
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool number = false;
        // Only numeric entries are processes; others such as self are skipped.
        pid.toInt(&number);
        if (!number || pid == self)
            continue;
        // Another user's descriptors cannot be read; its SQLite locks tell of it instead.
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        DIR* descriptors = ::opendir(QFile::encodeName(fdFolder).constData());
        if (!descriptors)
            continue;
        bool opened = false;
        // fstatat with no flags follows each /proc fd link to the open file itself; the scan of a
        // process stops at its first matching descriptor.
        for (const dirent* entry = nullptr; !opened && (entry = ::readdir(descriptors));) {
            struct stat info = {};
            if (entry->d_name[0] == '.' ||
                ::fstatat(::dirfd(descriptors), entry->d_name, &info, 0) != 0)
                continue;
            opened = std::any_of(files.begin(), files.end(), [&info](const Identity& file) {
                return file.device == info.st_dev && file.inode == info.st_ino;
            });
        }
        ::closedir(descriptors);
        if (opened)
            processes << (pid + u' ' + programName(pid)).trimmed();
    }
    return processes;
}

bool DatabaseFileHold::lockFile(const QString& path, long long start, long long length, int& fd)
{
    // The descriptor stays in fd even when the lock is refused, and release() closes it later.
    fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(start);
    lock.l_len = off_t(length);
    // F_SETLK fails at once instead of waiting when another process holds a conflicting lock, and
    // errno then gives take() its reason.
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

QStringList DatabaseFileHold::take()
{
    // Dropping the earlier locks first keeps repeated calls from piling up open descriptors.
    release();
    QStringList holders;
    // With no database file there is nothing to hold and nobody to find.
    if (!QFile::exists(path_))
        return holders;
    if (!lockFile(path_, lockBytesStart, lockBytesLength, databaseFd_))
        holders << QStringLiteral("zámek souboru %1 (%2)")
                       .arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
    const QString sharedMemory = path_ + QStringLiteral("-shm");
    if (QFile::exists(sharedMemory) &&
        !lockFile(sharedMemory, sharedMemoryLocksStart, sharedMemoryLocksLength, sharedMemoryFd_))
        holders << QStringLiteral("zámek souboru %1 (%2)")
                       .arg(sharedMemory, QString::fromLocal8Bit(std::strerror(errno)));
    // Processes come first, then the locks that could not be taken; the result is empty only when
    // both checks are clear.
    return openingProcesses(path_) + holders;
}

int DatabaseFileHold::MarkInUse(const QString& databasePath)
{
    int fd = ::open(QFile::encodeName(databasePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(inUseByte);
    lock.l_len = 1;
    // A refused lock still keeps the descriptor: closing it now would drop SQLite's own locks
    // on the open database, which live per process.
    ::fcntl(fd, F_OFD_SETLK, &lock);
    return fd;
}

void DatabaseFileHold::EndUse(int& mark)
{
    // -1 means no descriptor, so a second call, as release() can make, closes nothing twice.
    if (mark >= 0)
        ::close(mark);
    mark = -1;
}

void DatabaseFileHold::release()
{
    EndUse(databaseFd_);
    EndUse(sharedMemoryFd_);
}
