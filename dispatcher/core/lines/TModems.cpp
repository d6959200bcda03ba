/*
 * Keeps the lines as owned pointers in creation order and finds them by position, serial port,
 * board serial number or device index; each lookup returns the first match or null. A new line
 * takes the current count as its Index, so Index equals its position because lines are only
 * appended.
 */
#include "TModems.h"

TModemInfo* TModems::at(int index) const
{
    // A negative or too large index gives null, not an error.
    return index >= 0 && index < count() ? lines_[size_t(index)].get() : nullptr;
}

TModemInfo* TModems::addLine()
{
    auto line = std::make_unique<TModemInfo>();
    line->Index = count();
    lines_.push_back(std::move(line));
    return lines_.back().get();
}

TModemInfo* TModems::FindLineByPort(int port) const
{
    for (const auto& line : lines_) {
        if (line->ComPort == port)
            return line.get();
    }
    return nullptr;
}

TModemInfo* TModems::FindLineByDevice(const QString& serial) const
{
    // An empty serial would match every serial-port line, whose DeviceName is empty, so it finds
    // nothing.
    if (serial.isEmpty())
        return nullptr;
    for (const auto& line : lines_) {
        if (line->DeviceName.compare(serial, Qt::CaseInsensitive) == 0)
            return line.get();
    }
    return nullptr;
}

TModemInfo* TModems::FindLineByDeviceIndex(int deviceIndex) const
{
    for (const auto& line : lines_) {
        // A line with no device assigned keeps DeviceIndex -1, and a negative index never matches.
        if (line->DeviceIndex >= 0 && line->DeviceIndex == deviceIndex)
            return line.get();
    }
    return nullptr;
}

TModemInfo* TModems::FindLineOfRow(const QString& deviceName, int port) const
{
    // A name of only spaces counts as a serial-port row and is looked up by port.
    const QString device = deviceName.trimmed();
    return device.isEmpty() ? FindLineByPort(port) : FindLineByDevice(device);
}

TModemInfo* TModems::FindOrAddBoardLine(const QString& serial)
{
    if (TModemInfo* line = FindLineByDevice(serial))
        return line;
    // A board seen for the first time gets a new line that stays inactive, with its link down,
    // until it is opened.
    TModemInfo* line = addLine();
    line->DeviceName = serial;
    line->Active = false;
    line->UsbLinkOk = false;
    return line;
}

TModemInfo* TModems::FirstActiveComLine() const
{
    for (const auto& line : lines_) {
        // Board lines are skipped because they carry a DeviceName.
        if (!line->isBoardLine() && line->Active)
            return line.get();
    }
    return nullptr;
}
