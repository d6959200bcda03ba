#pragma once

#include <QString>

// One attached USB serial device as the listing reports it.
struct UsbDeviceInfo
{
    QString description;
    QString serial;

    friend bool operator==(const UsbDeviceInfo&, const UsbDeviceInfo&) = default;
};
