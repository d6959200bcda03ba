/*
 * Starts a board simulator on a fresh socket name and installs a SimUsbBackend for it, restoring
 * the previous backend when destroyed.
 */
#include "SimBus.h"

#include "SimUsbBackend.h"

#include <QUuid>

QString uniqueSocketName(const QString& prefix)
{
    // Twelve hex digits of a new UUID keep the names of parallel runs apart.
    return prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

SimBus::SimBus() : m_name(uniqueSocketName(QStringLiteral("boardsim")))
{
    if (!m_simulator.listen(m_name))
        qFatal("simulator cannot listen: %s", qPrintable(m_simulator.errorString()));
    m_previous = UsbBackend::install(std::make_unique<SimUsbBackend>(m_name));
}

SimBus::~SimBus()
{
    UsbBackend::install(std::move(m_previous));
}
