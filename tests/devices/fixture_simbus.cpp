#include "fixture_simbus.h"

#include "FT232.h"
#include "SimUsbBackend.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QUuid>

namespace {

constexpr int ReadTimeoutMs = 10000;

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

QString uniqueSocketName(const QString& prefix)
{
    return prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

SimBus::SimBus() : m_name(uniqueSocketName(QStringLiteral("boardsim")))
{
    if (!m_simulator.listen(m_name))
        qFatal("simulator cannot listen: %s", qPrintable(m_simulator.errorString()));
    m_previous = UsbBackend::install(std::make_unique<SimUsbBackend>(m_name));
}

SimBus::~SimBus()
{
    UsbBackend::install(std::move(m_previous));
}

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
