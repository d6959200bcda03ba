/*
 * Serves the simulated USB bus over a local socket. Each host connection's byte stream is split
 * into frames by a FrameReader of its own, and each frame is dispatched to the SimulatedBoard that
 * connection has opened. A connection may ask for the listing before opening anything. Open binds
 * it to at most one board, found by serial number, and that board then takes the Data,
 * ControlLines, BaudRate, Purge and Close frames. m_readers holds the live connections, and
 * deviceOf finds a connection's board through the board's host().
 */
#include "BoardSimServer.h"

#include "FTStatus.h"
#include "SimulatedBoard.h"

#include <QLocalSocket>

using UsbSimProtocol::Frame;

// The listening socket is a child so that it moves to the simulator's thread with us.
BoardSimServer::BoardSimServer(QObject* parent) : QObject(parent), m_server(this)
{
    connect(&m_server, &QLocalServer::newConnection, this, &BoardSimServer::acceptConnections);
}

BoardSimServer::~BoardSimServer()
{
    close();
}

bool BoardSimServer::listen(const QString& name)
{
    close();
    QLocalSocket probe; // a live simulator keeps its name; only a stale socket file goes
    probe.connectToServer(name);
    // Connecting succeeds only when a live server answers the name, and that server's name is then
    // left alone.
    if (probe.waitForConnected(500)) {
        m_errorString = QStringLiteral("another simulator serves ") + name;
        return false;
    }
    QLocalServer::removeServer(name);
    if (!m_server.listen(name)) {
        m_errorString = m_server.errorString();
        return false;
    }
    m_serverName = name;
    m_errorString.clear();
    return true;
}

void BoardSimServer::close()
{
    m_server.close();
    // The keys are copied first, because dropClient removes entries from m_readers during the
    // loop.
    const QList<QLocalSocket*> sockets = m_readers.keys();
    for (QLocalSocket* socket : sockets)
        dropClient(socket);
}

SimulatedBoard* BoardSimServer::addDevice(const QString& serial, const QString& description,
                                          bool answersCommands)
{
    // Serial numbers are unique on the bus, so a duplicate adds nothing.
    if (device(serial))
        return nullptr;
    // The board is a child of the server, so it lives on the server's thread and is deleted with
    // it.
    auto* board = new SimulatedBoard(serial, description, answersCommands, this);
    m_devices.append(board);
    return board;
}

SimulatedBoard* BoardSimServer::device(const QString& serial) const
{
    for (SimulatedBoard* board : m_devices) {
        if (board->serial() == serial)
            return board;
    }
    return nullptr;
}

SimulatedBoard* BoardSimServer::deviceOf(QLocalSocket* socket) const
{
    for (SimulatedBoard* board : m_devices) {
        if (board->host() == socket)
            return board;
    }
    return nullptr;
}

void BoardSimServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // The reader is registered before any read, since readClient ignores sockets that are not
        // in m_readers.
        m_readers.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { dropClient(socket); });
        // Bytes already buffered at accept time would otherwise wait for the next readyRead.
        readClient(socket);
    }
}

void BoardSimServer::readClient(QLocalSocket* socket)
{
    auto reader = m_readers.find(socket);
    if (reader == m_readers.end())
        return;
    // next() yields only complete frames; a partial frame's bytes stay in the reader for the next
    // read.
    reader->append(socket->readAll());
    Frame frame;
    // the reader is looked up again: a frame may unplug a device and drop this client
    while ((reader = m_readers.find(socket)) != m_readers.end() && reader->next(&frame))
        handleFrame(socket, frame);
}

void BoardSimServer::dropClient(QLocalSocket* socket)
{
    // The remove makes a second call for the same socket do nothing, for example when abort below
    // or an unplug fires disconnected.
    if (!m_readers.remove(socket))
        return;
    if (SimulatedBoard* board = deviceOf(socket))
        board->detach();
    // No later readyRead or disconnected from this socket can reach readClient or dropClient once
    // it is queued for deletion.
    socket->disconnect(this);
    socket->abort();
    // deleteLater is used because this can run inside the socket's own disconnected signal.
    socket->deleteLater();
}

void BoardSimServer::handleFrame(QLocalSocket* socket, const Frame& frame)
{
    // The board is null until Open succeeds, so Data and line frames sent before that are ignored.
    SimulatedBoard* board = deviceOf(socket);
    switch (frame.type) {
    case UsbSimProtocol::ListDevices: {
        QList<UsbDeviceInfo> present;
        // Only present boards are listed, in the order they were added.
        for (SimulatedBoard* device : std::as_const(m_devices)) {
            if (device->isPresent())
                present.append(device->info());
        }
        socket->write(UsbSimProtocol::encode(UsbSimProtocol::DeviceList,
                                             UsbSimProtocol::encodeDeviceList(present)));
        socket->flush();
        break;
    }
    case UsbSimProtocol::Open:
        openDevice(socket, frame.payload);
        break;
    case UsbSimProtocol::Data:
        if (board)
            board->receive(frame.payload);
        break;
    case UsbSimProtocol::ControlLines:
        // Only a one-byte payload is taken; frames of any other size are ignored.
        if (board && frame.payload.size() == 1)
            board->setControlLines(quint8(frame.payload[0]));
        break;
    case UsbSimProtocol::BaudRate: {
        quint32 rate = 0;
        // A payload that does not decode as a 32-bit value leaves the baud rate unchanged.
        if (board && UsbSimProtocol::decodeUInt32(frame.payload, &rate))
            board->setBaudRate(rate);
        break;
    }
    case UsbSimProtocol::Purge:
        if (board && frame.payload.size() == 1)
            board->purge(quint8(frame.payload[0]));
        break;
    case UsbSimProtocol::Close:
        if (board)
            board->detach();
        break;
    default: // frames of later dialogues this simulator does not know
        break;
    }
}

void BoardSimServer::openDevice(QLocalSocket* socket, const QByteArray& serial)
{
    SimulatedBoard* board = device(QString::fromLatin1(serial));
    int status = FTStatus::Ok;
    // The checks run in this order: a connection that already holds a device gets
    // InvalidParameter, an unknown or unplugged serial gets DeviceNotFound, and a board held by
    // another connection gets DeviceNotOpened.
    if (deviceOf(socket))
        status = FTStatus::InvalidParameter; // one device per connection
    else if (!board || !board->isPresent())
        status = FTStatus::DeviceNotFound;
    else if (board->isOpen())
        status = FTStatus::DeviceNotOpened;
    socket->write(UsbSimProtocol::encode(UsbSimProtocol::OpenResult, QByteArray(1, char(status))));
    socket->flush();
    // The board is attached only after the OpenResult frame has been written, so the host sees
    // that frame before the ModemStatus frame that attach sends.
    if (status == FTStatus::Ok)
        board->attach(socket);
}
