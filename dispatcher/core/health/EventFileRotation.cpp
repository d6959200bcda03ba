/*
 * Rotates a log file by renaming: each numbered copy moves up one number, and the current file
 * becomes number 1.
 */
#include "EventFileRotation.h"

#include <QFile>
#include <QFileInfo>

namespace EventFileRotation {

QString numberedPath(const QString& path, int number)
{
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    // A name with no suffix gets the number at the end: Events, 2 gives Events.2.
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + u'.' + QString::number(number) + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

bool rotateIfNeeded(const QString& path, qint64 currentSize, qint64 maxBytes, int keep)
{
    if (maxBytes <= 0 || currentSize < maxBytes)
        return false;
    keep = std::max(keep, 1);
    // The oldest file goes first and the loop runs downward, so each rename finds its target free;
    // a keep below 1 still keeps one.
    QFile::remove(numberedPath(path, keep));
    for (int number = keep - 1; number >= 1; --number) {
        const QString older = numberedPath(path, number);
        if (QFile::exists(older))
            QFile::rename(older, numberedPath(path, number + 1));
    }
    return QFile::rename(path, numberedPath(path, 1));
}

} // namespace EventFileRotation
