/*
 * Implements the device listing on top of the current backend. Each call asks
 * UsbBackend::current() for a fresh listing, so an index only points at the same device while the
 * attached devices stay the same between calls. Every result passes through finish, which stores
 * the status for the caller and hands a text to the installed reporter.
 */
#include "FTDeviceList.h"

#include "FTStatus.h"
#include "UsbBackend.h"

namespace {

constexpr int TextBufferSize = 50;

FTListingErrorReporter& reporter()
{
    static FTListingErrorReporter instance;
    return instance;
}

// Statuses that FTListingErrorText has no text for, and an empty reporter, produce no report. The
// status is still stored and returned.
int finish(const char* function, int result, int* status)
{
    if (status)
        *status = result;
    if (result != FTStatus::Ok && reporter()) {
        const QString text = FTListingErrorText(QLatin1String(function), result);
        if (!text.isEmpty())
            reporter()(text);
    }
    return result;
}

QString bufferText(const QString& text)
{
    // The text goes through Latin-1 and is cut to one byte less than the buffer. A 60-character
    // serial comes back as its first 49 characters.
    return QString::fromLatin1(text.toLatin1().left(TextBufferSize - 1));
}

QString deviceText(const char* function, int index, QString UsbDeviceInfo::*field, int* status)
{
    QList<UsbDeviceInfo> devices;
    int result = UsbBackend::current().listDevices(&devices);
    // Any negative index is reported as DeviceNotFound. So is an index past the listing, for
    // example 3 when two devices are attached.
    if (result == FTStatus::Ok && (index < 0 || index >= devices.size()))
        result = FTStatus::DeviceNotFound;
    if (finish(function, result, status) != FTStatus::Ok)
        return {};
    return bufferText(devices[index].*field);
}

} // namespace

int GetFTDeviceCount(int* status)
{
    QList<UsbDeviceInfo> devices;
    const int result = UsbBackend::current().listDevices(&devices);
    if (finish("GetFTDeviceCount", result, status) != FTStatus::Ok)
        return 0;
    return int(devices.size());
}

QString GetFTDeviceSerialNo(int index, int* status)
{
    return deviceText("GetFTDeviceSerialNo", index, &UsbDeviceInfo::serial, status);
}

QString GetFTDeviceDescription(int index, int* status)
{
    return deviceText("GetFTDeviceDescription", index, &UsbDeviceInfo::description, status);
}

QString FTListingErrorText(const QString& function, int status)
{
    switch (status) {
    case FTStatus::InvalidHandle:
        return function + QStringLiteral(" - Invalid Handle...");
    case FTStatus::DeviceNotFound:
        return function + QStringLiteral(" - Device Not Found....");
    case FTStatus::DeviceNotOpened:
        return function + QStringLiteral(" - Device Not Opened...");
    case FTStatus::IoError:
        return function + QStringLiteral(" - General IO Error...");
    case FTStatus::InsufficientResources:
        return function + QStringLiteral(" - Insufficient Resources...");
    case FTStatus::InvalidParameter:
        return function + QStringLiteral(" - Invalid Parameter ...");
    default:
        return {};
    }
}

void SetFTListingErrorReporter(FTListingErrorReporter reporter_)
{
    reporter() = std::move(reporter_);
}
