#pragma once

#include "TModemInfo.h"

#include <memory>
#include <vector>

// The receiving lines of this computer in the order they were created; a line's index never
// changes while the program runs.
class TModems
{
public:
    int count() const { return int(lines_.size()); }
    TModemInfo* at(int index) const;

    TModemInfo* FindLineByPort(int port) const;
    TModemInfo* FindLineByDevice(const QString& serial) const;
    TModemInfo* FindLineByDeviceIndex(int deviceIndex) const;
    // The line of a Modemy row: a board row by its device (every board row has port 0), a
    // serial-port row by its port.
    TModemInfo* FindLineOfRow(const QString& deviceName, int port) const;
    TModemInfo* FindOrAddBoardLine(const QString& serial);
    TModemInfo* FirstActiveComLine() const;
    TModemInfo* addLine(); // a new line at the end

    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }

private:
    std::vector<std::unique_ptr<TModemInfo>> lines_;
};
