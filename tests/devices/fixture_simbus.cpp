/*
 * Moves bytes through a TFT232 one byte at a time, as the dispatcher polls it. readWaiting drains
 * what queueStatus reports, and readUntil and readCount repeat it through readWhile until their
 * condition holds or ten seconds pass.
 */
#include "fixture_simbus.h"

#include "FT232.h"

#include <QDeadlineTimer>
#include <QTest>

namespace {

constexpr int ReadTimeoutMs = 10000;

// Returns whatever arrived by the deadline, so a timeout shows up as a short result in the
// caller's comparison; qWait keeps events flowing between empty polls.
QByteArray readWhile(TFT232& device, const std::function<bool(const QByteArray&)>& more)
{
    QByteArray bytes;
    const QDeadlineTimer deadline(ReadTimeoutMs);
    while (more(bytes) && !deadline.hasExpired()) {
        const QByteArray waiting = readWaiting(device);
        if (waiting.isEmpty())
            QTest::qWait(2);
        bytes += waiting;
    }
    return bytes;
}

} // namespace

bool writeBytes(TFT232& device, const QByteArray& bytes)
{
    for (const char byte : bytes) {
        if (!device.writeByte(byte))
            return false;
    }
    return true;
}

QByteArray readWaiting(TFT232& device)
{
    QByteArray bytes;
    // A zero or negative queue status, as after unplug, reads nothing.
    for (int count = device.queueStatus(); count > 0; --count) {
        char byte = 0;
        if (!device.readByte(&byte))
            break;
        bytes.append(byte);
    }
    return bytes;
}

QByteArray readUntil(TFT232& device, const QByteArray& ending)
{
    return readWhile(device, [&](const QByteArray& bytes) { return !bytes.endsWith(ending); });
}

QByteArray readCount(TFT232& device, qsizetype count)
{
    return readWhile(device, [&](const QByteArray& bytes) { return bytes.size() < count; });
}
