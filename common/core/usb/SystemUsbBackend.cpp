/*
 * Finds the kernel's USB serial ports bound to the ftdi_sio driver and sorts them by port number
 * so that the listing index stays stable. It opens one of them by serial number through
 * SystemUsbDevice. Every listing and every open scans the ports anew, so a device plugged in
 * between two calls is seen by the second.
 */
#include "SystemUsbBackend.h"

#include "FTStatus.h"
#include "SystemUsbDevice.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr quint16 FtdiVendorId = 0x0403;

bool isFtdiPort(const QSerialPortInfo& info)
{
    if (!info.portName().startsWith(QLatin1String("ttyUSB")))
        return false;
    // The driver bound to the device tells best; without sysfs the vendor id has to do.
    const QString driver =
        QFileInfo(QStringLiteral("/sys/class/tty/%1/device/driver").arg(info.portName()))
            .symLinkTarget();
    if (!driver.isEmpty())
        return QFileInfo(driver).fileName() == QLatin1String("ftdi_sio");
    return info.hasVendorIdentifier() && info.vendorIdentifier() == FtdiVendorId;
}

int portNumber(const QSerialPortInfo& info)
{
    // Skips the six letters of "ttyUSB", so "ttyUSB10" gives 10. A name whose remainder is not a
    // number gives 0 and sorts first.
    return QStringView(info.portName()).mid(6).toInt();
}

} // namespace

QList<QSerialPortInfo> SystemUsbBackend::ftdiPorts()
{
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    ports.removeIf([](const QSerialPortInfo& info) { return !isFtdiPort(info); });
    // ttyUSB2 before ttyUSB10: the device index must not jump around between listings
    std::sort(ports.begin(), ports.end(),
              [](const auto& a, const auto& b) { return portNumber(a) < portNumber(b); });
    return ports;
}

int SystemUsbBackend::listDevices(QList<UsbDeviceInfo>* devices)
{
    devices->clear();
    for (const QSerialPortInfo& info : ftdiPorts())
        devices->append({info.description(), info.serialNumber()});
    return FTStatus::Ok;
}

std::unique_ptr<UsbDevice> SystemUsbBackend::open(const QString& serial, int* status)
{
    const QList<QSerialPortInfo> ports = ftdiPorts();
    const auto found = std::find_if(ports.begin(), ports.end(), [&serial](const auto& info) {
        // An empty serial matches no port, not even a port whose serial number is empty as well.
        return !serial.isEmpty() && info.serialNumber() == serial;
    });
    if (found == ports.end()) {
        *status = FTStatus::DeviceNotFound;
        return nullptr;
    }
    auto device = SystemUsbDevice::open(*found);
    *status = device ? FTStatus::Ok : FTStatus::DeviceNotOpened;
    return device;
}
