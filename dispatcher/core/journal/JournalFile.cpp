/*
 * Reads and writes journal files with plain system calls, so each write is synced to the disk
 * before the call returns. Appends go through appendDurably, which writes all the bytes, syncs,
 * and on any failure cuts the file back to its earlier length. rewrite() writes a temporary .new
 * file, syncs it and renames it over the journal; with no entries left it removes the file
 * instead. read() splits the file into lines, keeps the first entry of each id and collects
 * unreadable lines apart. Failures are thrown as std::runtime_error carrying strerror's text.
 */
#include "JournalFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void throwSystemError(const QString& what, const QString& path, int error)
{
    throw std::runtime_error((what + QStringLiteral(" ") + path + QStringLiteral(": ") +
                              QString::fromLocal8Bit(std::strerror(error)))
                                 .toStdString());
}

// Every byte or an error number (0 for success).
int writeAll(int fd, const QByteArray& data)
{
    // write() may take fewer bytes than asked, so the loop continues from where it stopped. An
    // interrupted call is retried. A write of 0 bytes is returned as EIO so the loop cannot spin
    // forever.
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        done += written;
    }
    return 0;
}

// A new or renamed file is durable only once its folder's entry is on the disk too.
void syncFolder(const QString& path)
{
    // A folder that cannot be opened is skipped without an error, and the fsync result is not
    // checked either.
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Appends data at the end of the file and waits until it is on the disk; on failure the file
// is cut back to its old length, so no half line stays behind.
void appendDurably(const QString& path, QByteArray data, bool closeOpenLine)
{
    const QByteArray name = QFile::encodeName(path);
    // O_APPEND places every write at the end of the file. The mode 0644 applies only when the file
    // is created here.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throwSystemError(QStringLiteral("Cannot open"), path, errno);
    // The size before writing is the length a failure cuts the file back to.
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        throwSystemError(QStringLiteral("Cannot read the size of"), path, error);
    }
    // When the last byte of a non-empty file is not a line end, a line end is put before the new
    // data. A torn line such as {"id":"x stays a damaged line of its own instead of merging with
    // the first new entry.
    if (closeOpenLine && status.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n')
            data.prepend('\n');
    }
    int error = writeAll(fd, data);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error != 0) {
        // The result of the cut is not checked; the write error is the one reported.
        [[maybe_unused]] const int cut = ::ftruncate(fd, status.st_size);
        ::close(fd);
        throwSystemError(QStringLiteral("Cannot write"), path, error);
    }
    if (::close(fd) != 0)
        throwSystemError(QStringLiteral("Cannot write"), path, errno);
    // Only a file that was empty before, such as one just created, needs its folder entry synced.
    if (status.st_size == 0)
        syncFolder(path);
}

} // namespace

JournalFile::JournalFile(QString path) : path_(std::move(path)) {}

JournalFile::Contents JournalFile::read() const
{
    Contents contents;
    QFile file(path_);
    // A missing file gives empty contents, not an error.
    if (!file.exists())
        return contents;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            (QStringLiteral("Cannot read ") + path_ + QStringLiteral(": ") + file.errorString())
                .toStdString());
    const QByteArray all = file.readAll();
    QList<QByteArray> lines = all.split('\n');
    // split() leaves an empty last piece after a final line end; anything else there was cut off.
    const QByteArray last = lines.takeLast();
    QSet<QString> ids;
    // Blank lines are skipped. An unreadable line goes to damaged and sets tornTail when it is the
    // unterminated last piece. A readable line whose id was already seen is dropped, so the first
    // copy wins.
    const auto take = [&](const QByteArray& line, bool complete) {
        if (line.trimmed().isEmpty())
            return;
        const std::optional<JournalEntry> entry = JournalEntry::fromJsonLine(line);
        if (!entry) {
            contents.damaged << line;
            contents.tornTail = contents.tornTail || !complete;
            return;
        }
        if (!ids.contains(entry->id)) {
            ids.insert(entry->id);
            contents.entries << *entry;
        }
    };
    // Every piece before the last ended with a line end, so these are marked complete.
    for (const QByteArray& line : std::as_const(lines))
        take(line, true);
    // A last line whose entry is whole but whose line end was not written yet is still read.
    take(last, false);
    return contents;
}

void JournalFile::append(const JournalEntry& entry)
{
    append(QList<JournalEntry>{entry});
}

void JournalFile::append(const QList<JournalEntry>& entries)
{
    QByteArray data;
    for (const JournalEntry& entry : entries)
        data += entry.toJsonLine() + '\n';
    // true closes a torn last line before the new lines are written.
    appendDurably(path_, data, true);
}

void JournalFile::keepDamaged(const QList<QByteArray>& lines)
{
    QByteArray data;
    for (const QByteArray& line : lines)
        data += line + '\n';
    appendDurably(damagedPath(), data, true);
}

void JournalFile::rewrite(const QList<JournalEntry>& entries)
{
    const QByteArray name = QFile::encodeName(path_);
    // With no entries the journal is removed, and a file that is already missing counts as done.
    if (entries.isEmpty()) {
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            throwSystemError(QStringLiteral("Cannot remove"), path_, errno);
        syncFolder(path_);
        return;
    }
    QByteArray data;
    for (const JournalEntry& entry : entries)
        data += entry.toJsonLine() + '\n';
    // The temporary file lies in the journal's own folder, so the rename stays within one file
    // system.
    const QString temporary = path_ + QStringLiteral(".new");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd =
        ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throwSystemError(QStringLiteral("Cannot create"), temporary, errno);
    int error = writeAll(fd, data);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // The rename happens only after the data is synced and the descriptor closed, so the journal's
    // name points either to the old file or to the whole new one.
    if (error == 0 && ::rename(temporaryName.constData(), name.constData()) != 0)
        error = errno;
    // On any failure the temporary file is removed, and the old journal stays as it was.
    if (error != 0) {
        ::unlink(temporaryName.constData());
        throwSystemError(QStringLiteral("Cannot write"), path_, error);
    }
    // The folder sync makes the removal or the rename itself durable.
    syncFolder(path_);
}
