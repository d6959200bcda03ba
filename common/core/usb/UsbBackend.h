#pragma once

#include "UsbDevice.h"
#include "UsbDeviceInfo.h"

#include <QList>
#include <QString>

#include <memory>

// Where USB serial devices come from: the kernel's FTDI driver ("system") or a receiver-board
// simulator on a local socket ("sim"). Chosen once at start-up from the environment:
// MOVEXA_USB=system|sim; without it "sim" when MOVEXA_USB_SIM names the simulator's socket,
// else "system". Chosen, listed and opened on the main thread, where the devices are used.
class UsbBackend
{
public:
    virtual ~UsbBackend() = default;

    virtual QString name() const = 0; // "system" or "sim"

    // Fills devices in a stable order (the device index); returns a status of FTStatus.
    virtual int listDevices(QList<UsbDeviceInfo>* devices) = 0;

    // Opens the device with that serial number; on failure returns null and sets status.
    virtual std::unique_ptr<UsbDevice> open(const QString& serial, int* status) = 0;

    // The backend in use, created from the environment on first use.
    static UsbBackend& current();

    // Puts another backend in place (tests, tools); returns the previous one, if any.
    static std::unique_ptr<UsbBackend> install(std::unique_ptr<UsbBackend> backend);

    static std::unique_ptr<UsbBackend> fromEnvironment();
};
