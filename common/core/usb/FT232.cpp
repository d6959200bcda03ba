/*
 * Wraps one device, opened by serial number through the current UsbBackend, and forwards each call
 * to it. The last status is kept in m_status. The constructor throws TFT232Exception when opening
 * fails, so any object that exists holds an open device.
 */
#include "FT232.h"

#include "FTStatus.h"
#include "UsbBackend.h"

#include <QThread>

namespace {

constexpr quint32 CtsBit = 0x10;

} // namespace

TFT232::TFT232(const QString& serial, Texts texts) : m_serial(serial)
{
    m_device = UsbBackend::current().open(serial, &m_status);
    if (!m_device) {
        // A backend that returned no device yet left the status at Ok still yields a failure
        // status in the exception.
        if (m_status == FTStatus::Ok)
            m_status = FTStatus::DeviceNotOpened;
        throw TFT232Exception(openErrorText(serial, texts), m_status);
    }
}

TFT232::~TFT232()
{
    m_device->close();
    QThread::msleep(10);
}

QString TFT232::openErrorText(const QString& serial, Texts texts)
{
    if (texts == Texts::SetupTool)
        return QStringLiteral("Device ") + serial + QStringLiteral(" can not open");
    return QStringLiteral("Zařízení ") + serial + QStringLiteral(" nelze otevřít");
}

void TFT232::setBaudRate(int rate)
{
    m_device->setBaudRate(rate);
}

bool TFT232::readByte(char* byte)
{
    return m_device->readByte(byte);
}

bool TFT232::writeByte(char byte)
{
    return m_device->writeByte(byte);
}

int TFT232::queueStatus()
{
    return m_device->queueStatus();
}

void TFT232::dtr(bool clear)
{
    // The flag is inverted: dtr(true) passes false to setDtr and dtr(false) passes true; rts does
    // the same.
    m_device->setDtr(!clear);
}

void TFT232::rts(bool clear)
{
    m_device->setRts(!clear);
}

bool TFT232::setBitMode(quint8 mask, quint8 mode)
{
    m_status = m_device->setBitMode(mask, mode) ? FTStatus::Ok : FTStatus::IoError;
    return m_status == FTStatus::Ok;
}

quint32 TFT232::modemStatus(bool* ok)
{
    quint32 bits = 0;
    const bool read = m_device->modemStatus(&bits);
    if (ok)
        *ok = read;
    // A failed read returns 0, so ctsLow then reports CTS as low.
    return read ? bits : 0;
}

bool TFT232::ctsLow()
{
    return (modemStatus() & CtsBit) == 0;
}
