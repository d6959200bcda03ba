/*
 * Produces real disk and permission failures for the journal tests: a full tmpfs, the loss of
 * root's permission-bypassing capabilities, and a shared database that refuses writes in one of
 * three ways. Each object holds its fault from construction and undoes it when destroyed.
 * DatabaseRefusal builds on the other two and on Workstation, and its end() undoes the fault at
 * most once.
 */
#include "fixture_faults.h"

#include "fixture_workstation.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Reads the calling thread's capability sets, or writes them when set is true, through the raw
// syscall; version 3 uses two data words, hence the array of two.
bool capabilities(__user_cap_data_struct data[2], bool set)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

// Bit of a capability within its 32-bit word; the three capabilities masked below all lie in word
// 0, so only data[0] is changed.
constexpr unsigned bit(int capability)
{
    return 1u << (capability % 32);
}

} // namespace

FullDisk::FullDisk(const QString& folder) : folder_(folder)
{
    QDir().mkpath(folder_);
    const QByteArray path = QFile::encodeName(folder_);
    // If mounting fails, mounted_ stays false and the system's reason is kept for error().
    if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=16k") != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    mounted_ = true;
    const QByteArray filler = QFile::encodeName(folder_ + QStringLiteral("/filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const QByteArray block(4096, 'x');
    // Page by page, then byte by byte, until the disk takes nothing more.
    for (qsizetype size : {qsizetype(4096), qsizetype(1)}) {
        while (fd >= 0 && ::write(fd, block.constData(), size_t(size)) == ssize_t(size)) {
        }
    }
    if (fd >= 0)
        ::close(fd);
}

FullDisk::~FullDisk()
{
    // MNT_DETACH takes the mount away even while files on it are still open.
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

FilePermissionsApply::FilePermissionsApply()
{
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false))
        return;
    // The effective sets are saved before masking so the destructor restores exactly what was
    // there.
    effective_[0] = data[0].effective;
    effective_[1] = data[1].effective;
    data[0].effective &= ~(bit(CAP_DAC_OVERRIDE) | bit(CAP_DAC_READ_SEARCH) | bit(CAP_FOWNER));
    changed_ = capabilities(data, true);
}

FilePermissionsApply::~FilePermissionsApply()
{
    // If the capabilities were never changed, nothing is restored.
    if (!changed_)
        return;
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false))
        return;
    data[0].effective = effective_[0];
    data[1].effective = effective_[1];
    capabilities(data, true);
}

DatabaseRefusal::DatabaseRefusal(Workstation& station, const QString& kind)
    : station_(station), kind_(kind)
{
    // lock holds the database through a DatabaseLock; away renames the shared folder; any other
    // kind makes the folder 0555 and drops root's bypass so the mode takes effect.
    if (kind_ == u"lock") {
        lock_ = std::make_unique<DatabaseLock>(station_.databasePath());
    } else if (kind_ == u"away") {
        if (!station_.takeSharedFolderAway())
            qFatal("the database folder cannot be moved away");
    } else {
        if (::chmod(QFile::encodeName(station_.sharedFolder()).constData(), 0555) != 0)
            qFatal("the database folder keeps its permissions");
        permissions_ = std::make_unique<FilePermissionsApply>();
    }
}

DatabaseRefusal::~DatabaseRefusal()
{
    end();
}

void DatabaseRefusal::end()
{
    // end() followed by the destructor undoes the refusal only once.
    if (ended_)
        return;
    ended_ = true;
    // The lock is released and the capabilities restored before the folder is brought back or made
    // writable again.
    lock_.reset();
    permissions_.reset();
    if (kind_ == u"away")
        station_.bringSharedFolderBack();
    else if (kind_ == u"readonly")
        ::chmod(QFile::encodeName(station_.sharedFolder()).constData(), 0755);
}
