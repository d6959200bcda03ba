/*
 * Lists simulator devices over a short connection of its own. Opening is left to SimUsbDevice,
 * which keeps its connection for as long as the device is open.
 */
#include "SimUsbBackend.h"

#include "FTStatus.h"
#include "SimUsbDevice.h"
#include "SimUsbLink.h"

int SimUsbBackend::listDevices(QList<UsbDeviceInfo>* devices)
{
    devices->clear();
    SimUsbLink link;
    UsbSimProtocol::Frame reply;
    const bool ok = link.connectTo(m_serverName) && link.send(UsbSimProtocol::ListDevices) &&
                    link.waitFor(UsbSimProtocol::DeviceList, &reply, [](const auto&) {}) &&
                    UsbSimProtocol::decodeDeviceList(reply.payload, devices);
    link.disconnect();
    // A partly decoded list is discarded, so the caller never gets half a listing.
    if (!ok)
        devices->clear();
    return ok ? FTStatus::Ok : FTStatus::IoError;
}

std::unique_ptr<UsbDevice> SimUsbBackend::open(const QString& serial, int* status)
{
    return SimUsbDevice::open(m_serverName, serial, status);
}
