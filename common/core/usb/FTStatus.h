#pragma once

// Status values of the USB serial device layer, numbered as the board's original driver
// numbered them; callers and the listing error texts rely on these numbers.
namespace FTStatus {

constexpr int Ok = 0;
constexpr int InvalidHandle = 1;
constexpr int DeviceNotFound = 2;
constexpr int DeviceNotOpened = 3;
constexpr int IoError = 4;
constexpr int InsufficientResources = 5;
constexpr int InvalidParameter = 6;

} // namespace FTStatus
