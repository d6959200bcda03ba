#pragma once

#include <QString>

// Events.txt does not grow without end: at a size it becomes Events.1.txt (the one before
// Events.2.txt, and so on) and a new one is started; only the set number of old files stay.
// Renaming is all it does, so it never holds up the line that is being written.
namespace EventFileRotation {

constexpr qint64 defaultMaxBytes = 10 * 1024 * 1024;
constexpr int defaultKeep = 5;

// The name of the numbered file: Events.txt, 2 -> Events.2.txt.
QString numberedPath(const QString& path, int number);

// Rotates when the file has reached maxBytes (0: never); true when it did.
bool rotateIfNeeded(const QString& path, qint64 currentSize, qint64 maxBytes, int keep);

} // namespace EventFileRotation
