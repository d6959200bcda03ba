/*
 * Keeps the one backend of the process. It is created from the environment on the first call to
 * current and can be replaced with install. install returns the previous backend, so a test can
 * put it back afterwards.
 */
#include "UsbBackend.h"

#include "SimUsbBackend.h"
#include "SystemUsbBackend.h"
#include "UsbSimProtocol.h"

#include <QtGlobal>

namespace {

std::unique_ptr<UsbBackend>& currentBackend()
{
    static std::unique_ptr<UsbBackend> backend;
    return backend;
}

} // namespace

UsbBackend& UsbBackend::current()
{
    auto& backend = currentBackend();
    if (!backend)
        backend = fromEnvironment();
    return *backend;
}

std::unique_ptr<UsbBackend> UsbBackend::install(std::unique_ptr<UsbBackend> backend)
{
    std::unique_ptr<UsbBackend> previous = std::move(currentBackend());
    currentBackend() = std::move(backend);
    return previous;
}

std::unique_ptr<UsbBackend> UsbBackend::fromEnvironment()
{
    const QString choice = qEnvironmentVariable("MOVEXA_USB").trimmed().toLower();
    QString simName = qEnvironmentVariable("MOVEXA_USB_SIM");
    bool useSim = !simName.isEmpty();
    // The choice variable wins over the simulator name: "system" uses the system backend even when
    // a simulator name is set. An unknown choice keeps what the name implies, so without a name it
    // falls back to system.
    if (choice == QLatin1String("sim"))
        useSim = true;
    else if (choice == QLatin1String("system"))
        useSim = false;
    else if (!choice.isEmpty())
        qWarning("MOVEXA_USB=%s is neither system nor sim; using %s", qPrintable(choice),
                 useSim ? "sim" : "system");
    if (!useSim)
        return std::make_unique<SystemUsbBackend>();
    if (simName.isEmpty())
        simName = UsbSimProtocol::DefaultServerName;
    return std::make_unique<SimUsbBackend>(simName);
}
