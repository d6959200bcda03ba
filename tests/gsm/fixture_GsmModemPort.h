#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>

#include <functional>

// Opens a pseudo-terminal modem as a serial port the way a line does, with no modem-control
// calls (they fail on a pseudo-terminal).
bool OpenModemPort(QSerialPort& port, const QString& portName);

// A serial-port client of a modem that collects what it receives.
class GsmModemClient
{
public:
    bool open(const QString& portName) { return OpenModemPort(port, portName); }
    void write(const QByteArray& bytes);
    // Waits (event loop running) until the condition holds on the received bytes.
    bool waitUntil(const std::function<bool(const QByteArray&)>& condition, int timeoutMs = 5000);
    QByteArray takeReceived();

    QSerialPort port;
    QByteArray received;
};
