#pragma once

#include "BoardSimulator.h"

#include <QString>

#include <memory>

class UsbBackend;

// A board simulator on a socket name of its own, installed as the USB backend for the
// object's lifetime (tests, the demo).
class SimBus
{
public:
    SimBus();
    ~SimBus();

    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    BoardSimulator& simulator() { return m_simulator; }
    QString name() const { return m_name; }

private:
    QString m_name;
    BoardSimulator m_simulator;
    std::unique_ptr<UsbBackend> m_previous;
};

QString uniqueSocketName(const QString& prefix);
