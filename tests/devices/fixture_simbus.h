#pragma once

#include "BoardSimulator.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TFT232;
class UsbBackend;

// A board simulator on a socket name of its own, installed as the USB backend for the
// fixture's lifetime.
class SimBus
{
public:
    SimBus();
    ~SimBus();

    BoardSimulator& simulator() { return m_simulator; }
    QString name() const { return m_name; }

private:
    QString m_name;
    BoardSimulator m_simulator;
    std::unique_ptr<UsbBackend> m_previous;
};

QString uniqueSocketName(const QString& prefix);

// Writes every byte through TFT232; false at the first byte not written.
bool writeBytes(TFT232& device, const QByteArray& bytes);

// Polls the device as the dispatcher does (queue status, then single bytes) until the bytes
// read end with ending or hold count bytes; gives up after a few seconds.
QByteArray readUntil(TFT232& device, const QByteArray& ending);
QByteArray readCount(TFT232& device, qsizetype count);

// What is waiting right now, without waiting for more.
QByteArray readWaiting(TFT232& device);
