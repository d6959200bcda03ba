/*
 * Allows one running dispatcher per journal by means of a flock on the journal's .lock file. The
 * constructor takes an exclusive lock without waiting, writes its process id into the file for the
 * message a refused start shows, and keeps the descriptor open for the object's lifetime. The
 * destructor closes it, which releases the lock. heldIn tests the lock files of a folder with a
 * shared lock that does not wait.
 */
#include "JournalLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {

[[noreturn]] void throwCannotLock(const QString& path, int error)
{
    throw std::runtime_error((QStringLiteral("Místní deník nelze zamknout (") +
                              QDir::toNativeSeparators(path) + QStringLiteral("): ") +
                              QString::fromLocal8Bit(std::strerror(error)))
                                 .toStdString());
}

} // namespace

JournalLock::JournalLock(const QString& journalPath) : path_(journalPath + QStringLiteral(".lock"))
{
    const QByteArray name = QFile::encodeName(path_);
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throwCannotLock(path_, errno);
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. Any other error
    // is reported with its system text.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        char holder[32] = {};
        // The holder's pid is read only to name it in the message. The zeroed buffer and the limit
        // of 31 bytes keep the text terminated.
        [[maybe_unused]] const ssize_t got = ::pread(fd_, holder, sizeof(holder) - 1, 0);
        ::close(fd_);
        fd_ = -1;
        if (error != EWOULDBLOCK)
            throwCannotLock(path_, error);
        // An empty or unreadable lock file leaves out the process part of the message.
        const QString process = QString::fromLatin1(holder).trimmed();
        throw std::runtime_error(
            (QStringLiteral("Místní deník %1 už používá jiný spuštěný dispečink%2. Dva dispečinky "
                            "se stejným jménem počítače nemohou sdílet datovou složku; další "
                            "dispečink na tomto počítači spusťte s jiným MOVEXA_COMPUTERNAME "
                            "nebo s jinou datovou složkou (MOVEXA_HOME).")
                 .arg(QDir::toNativeSeparators(journalPath),
                      process.isEmpty() ? QString() : QStringLiteral(" (proces %1)").arg(process)))
                .toStdString());
    }
    // Who holds it, for the message a second start gets.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // The file is emptied first so that a shorter pid leaves no digits of an older, longer one
    // behind. Failures here are ignored, because the lock is already held.
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const ssize_t written =
            ::pwrite(fd_, pid.constData(), size_t(pid.size()), 0);
    }
}

QStringList JournalLock::heldIn(const QString& folder)
{
    QStringList held;
    const QDir dir(folder);
    // Only files named Journal-*.jsonl.lock are looked at, in name order. A file that cannot be
    // opened is skipped. A shared lock taken here is released again at once by close().
    for (const QString& name :
         dir.entryList({QStringLiteral("Journal-*.jsonl.lock")}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A shared lock is refused exactly while a dispatcher holds its exclusive one.
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            held << path;
        ::close(fd);
    }
    return held;
}

JournalLock::~JournalLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}
