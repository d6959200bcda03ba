#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <sys/stat.h>

namespace PrivateFiles {
namespace {

constexpr mode_t privateMask = 077;
// The umask the process was started with; -1 until RestrictNewFiles ran.
std::atomic<int> userMask{-1};

mode_t currentUserMask()
{
    const int saved = userMask.load();
    if (saved >= 0)
        return mode_t(saved);
    // umask can only be read by setting it; put it back at once.
    const mode_t mask = ::umask(privateMask);
    ::umask(mask);
    return mask;
}

// True when it had to be changed.
bool tighten(const QString& path, mode_t privateMode)
{
    struct stat info = {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    const mode_t mode = info.st_mode & 07777;
    if ((mode & privateMask) == 0)
        return false;
    return ::chmod(native.constData(), (mode & ~privateMask) | privateMode) == 0;
}

} // namespace

void RestrictNewFiles()
{
    const mode_t previous = ::umask(privateMask);
    int expected = -1;
    userMask.compare_exchange_strong(expected, int(previous));
}

QStringList TightenFolder(const QString& folder, bool programFolder)
{
    QStringList tightened;
    if (folder.isEmpty())
        return tightened;
    QDir().mkpath(folder);
    // A program folder (/usr/bin of an installed program, the build tree) is shared with the
    // programs and other users: only the data files in it are made private, never the folder
    // or the programs.
    if (!programFolder && tighten(folder, S_IRWXU))
        tightened << folder;
    // The files of the folder itself; links are not followed, what they point at is not the
    // data folder's.
    static const QStringList dataFiles = {
        QStringLiteral("Movexa.db*"),      QStringLiteral("Events.txt"), QStringLiteral("Journal*"),
        QStringLiteral("LocalCopy.json*"), QStringLiteral("*.cols"),     QStringLiteral("HALV.ini"),
        QStringLiteral("LOG_file1.TXT")};
    const QFileInfoList entries =
        programFolder
            ? QDir(folder).entryInfoList(dataFiles, QDir::Files | QDir::Hidden | QDir::System)
            : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (!entry.isSymLink() && tighten(entry.absoluteFilePath(), 0))
            tightened << entry.absoluteFilePath();
    }
    return tightened;
}

void ApplyUserPermissions(const QString& path)
{
    const mode_t mode = 0666 & ~currentUserMask();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

} // namespace PrivateFiles
