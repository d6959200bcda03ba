/*
 * Keeps, for each lowercased sender, the highest sequence number seen and a 64-bit mask of the
 * numbers just below it. The constructor loads this from a tab-separated file, and save rewrites
 * the file whole after each accepted number. accept lowercases the sender, lets record decide, and
 * saves only when the number was new, so a rejected repeat costs no write.
 */
#include "ReplayWindow.h"

#include <QFile>
#include <QSaveFile>

ReplayWindow::ReplayWindow(const QString& path) : path_(path)
{
    // One line a sender: name, highest number and the bits below it, tab-separated.
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split('\t');
        // Lines without exactly three fields, such as a blank last line, are skipped rather than
        // failing the whole load.
        if (fields.size() != 3)
            continue;
        bool highestOk = false;
        bool belowOk = false;
        const Seen seen{fields[1].toULongLong(&highestOk), fields[2].toULongLong(&belowOk)};
        // Both numbers must parse and the name must be non-empty. A sender named on two lines
        // keeps the values of the later line.
        if (highestOk && belowOk && !fields[0].isEmpty())
            seen_.insert(QString::fromUtf8(fields[0]).toLower(), seen);
    }
}

bool ReplayWindow::accept(const QString& sender, quint64 sequence)
{
    if (!record(sender.toLower(), sequence))
        return false;
    save();
    return true;
}

bool ReplayWindow::record(const QString& key, quint64 sequence)
{
    const auto it = seen_.find(key);
    if (it == seen_.end()) {
        seen_.insert(key, Seen{sequence, 0});
        return true;
    }
    Seen& seen = it.value();
    if (sequence > seen.highest) {
        const quint64 shift = sequence - seen.highest;
        // Moving the highest up shifts the mask and marks the old highest. For example, with
        // highest 10 and mask 0, sequence 13 gives shift 3 and mask 0b100: bit 2 stands for 13-1-2
        // = 10. A jump of 65 or more leaves nothing in reach, so the mask becomes 0.
        seen.below = shift > 64    ? 0
                     : shift == 64 ? quint64(1) << 63
                                   : (seen.below << shift) | (quint64(1) << (shift - 1));
        seen.highest = sequence;
        return true;
    }
    if (sequence == seen.highest)
        return false;
    // Continuing the example, sequence 11 gives distance 13-11-1 = 1, so bit 1 is set and 11 is
    // accepted. A second 11 finds the bit set and is refused. Sequence 12-64 or lower is out of
    // reach and is refused.
    const quint64 distance = seen.highest - sequence - 1;
    if (distance >= 64)
        return false;
    const quint64 bit = quint64(1) << distance;
    if (seen.below & bit)
        return false;
    seen.below |= bit;
    return true;
}

void ReplayWindow::save() const
{
    if (path_.isEmpty())
        return;
    // Written whole and renamed into place: a crash leaves the old state or the new one.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    // The file is readable and writable by its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (auto it = seen_.cbegin(); it != seen_.cend(); ++it)
        file.write(it.key().toUtf8() + '\t' + QByteArray::number(it->highest) + '\t' +
                   QByteArray::number(it->below) + '\n');
    file.commit();
}
