#pragma once

#include <QString>

#include <functional>

// Listing of the attached USB serial devices on the backend chosen at start-up (UsbBackend).
// Texts are cut to 49 characters, as the driver's 50-byte buffer with its closing zero held.
// A failing call returns 0 or empty text, sets *status (when given) to the FTStatus value and
// hands its error text to the listing error reporter.

int GetFTDeviceCount(int* status = nullptr);
QString GetFTDeviceSerialNo(int index, int* status = nullptr);
QString GetFTDeviceDescription(int index, int* status = nullptr);

// function + " - Invalid Handle..." and so on for statuses 1 to 6; empty for other statuses.
QString FTListingErrorText(const QString& function, int status);

// The dispatcher shows listing errors in an error box; the setup tool installs nothing and
// so does not show them. An empty reporter switches reporting off.
using FTListingErrorReporter = std::function<void(const QString& text)>;
void SetFTListingErrorReporter(FTListingErrorReporter reporter);
