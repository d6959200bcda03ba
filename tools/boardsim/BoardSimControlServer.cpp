/*
 * Serves the text control channel on a local socket of its own. Each accepted connection is read
 * line by line, and every complete line goes to the shared BoardSimControl. Its reply lines are
 * written back, each ending in a newline. When a command asks to quit, quitRequested is emitted
 * and reading stops.
 */
#include "BoardSimControlServer.h"

#include "BoardSimControl.h"

#include <QLocalSocket>

BoardSimControlServer::BoardSimControlServer(BoardSimControl& control, QObject* parent)
    : QObject(parent), m_control(control)
{
    connect(&m_server, &QLocalServer::newConnection, this,
            &BoardSimControlServer::acceptConnections);
}

bool BoardSimControlServer::listen(const QString& name)
{
    // A leftover socket file of that name would otherwise make listen fail.
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

void BoardSimControlServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readCommands(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Lines that came in with the connection, before readyRead was connected, are read at
        // once.
        readCommands(socket);
    }
}

void BoardSimControlServer::readCommands(QLocalSocket* socket)
{
    // A partial line stays buffered in the socket until its newline arrives.
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine());
        for (const QString& reply : m_control.execute(line))
            socket->write(reply.toUtf8() + '\n');
        socket->flush();
        if (m_control.quitRequested()) {
            emit quitRequested();
            // Any lines still buffered after the quit command are left unread.
            return;
        }
    }
}
