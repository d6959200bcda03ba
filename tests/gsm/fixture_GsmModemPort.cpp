/*
 * Serial-port helpers for tests. OpenModemPort sets 9600 baud, 8 data bits, one stop bit, no
 * parity and no flow control, then opens the port for reading and writing. GsmModemClient plays
 * the other side, keeping everything read in one buffer. waitUntil tests its condition on that
 * whole buffer, and takeReceived hands the buffer over.
 */
#include "fixture_GsmModemPort.h"

#include <QTest>

bool OpenModemPort(QSerialPort& port, const QString& portName)
{
    port.setPortName(portName);
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setStopBits(QSerialPort::OneStop);
    port.setParity(QSerialPort::NoParity);
    port.setFlowControl(QSerialPort::NoFlowControl);
    return port.open(QIODevice::ReadWrite);
}

void GsmModemClient::write(const QByteArray& bytes)
{
    port.write(bytes);
}

bool GsmModemClient::waitUntil(const std::function<bool(const QByteArray&)>& condition,
                               int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            // Reads on every poll, so the condition sees all bytes so far, not only the newest.
            received += port.readAll();
            return condition(received);
        },
        timeoutMs);
}

QByteArray GsmModemClient::takeReceived()
{
    received += port.readAll();
    QByteArray bytes;
    // The swap leaves received empty, so the next wait starts from nothing.
    bytes.swap(received);
    return bytes;
}
