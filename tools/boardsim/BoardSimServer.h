#pragma once

#include "UsbSimProtocol.h"

#include <QHash>
#include <QList>
#include <QLocalServer>
#include <QObject>

class QLocalSocket;
class SimulatedBoard;

// The simulator's side of the "sim" USB bus: serves the device listing and the opened devices
// over a local socket (protocol in UsbSimProtocol.h). Lives on the simulator's thread.
class BoardSimServer : public QObject
{
    Q_OBJECT

public:
    explicit BoardSimServer(QObject* parent = nullptr);
    ~BoardSimServer() override;

    bool listen(const QString& name); // fails while another simulator serves that name
    void close();                     // every connection drops: the whole bus is gone
    bool isListening() const { return m_server.isListening(); }
    QString serverName() const { return m_serverName; }
    QString errorString() const { return m_errorString; }

    // Null when a device with that serial number exists already.
    SimulatedBoard* addDevice(const QString& serial, const QString& description,
                              bool answersCommands);
    SimulatedBoard* device(const QString& serial) const;
    QList<SimulatedBoard*> devices() const { return m_devices; }

private:
    void acceptConnections();
    void readClient(QLocalSocket* socket);
    void dropClient(QLocalSocket* socket);
    void handleFrame(QLocalSocket* socket, const UsbSimProtocol::Frame& frame);
    void openDevice(QLocalSocket* socket, const QByteArray& serial);
    SimulatedBoard* deviceOf(QLocalSocket* socket) const;

    QLocalServer m_server;
    QString m_serverName;
    QString m_errorString;
    QList<SimulatedBoard*> m_devices; // children, in listing order
    QHash<QLocalSocket*, UsbSimProtocol::FrameReader> m_readers;
};
