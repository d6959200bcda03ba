#pragma once

#include <QLocalServer>
#include <QObject>

class BoardSimControl;

// The control channel on a local socket of its own, for scripts and a second terminal
// (e.g. socat - UNIX-CONNECT:/tmp/movexa-boardsim-control). Lives on the thread that made it.
class BoardSimControlServer : public QObject
{
    Q_OBJECT

public:
    explicit BoardSimControlServer(BoardSimControl& control, QObject* parent = nullptr);

    bool listen(const QString& name); // a stale socket of that name is removed first
    QString fullServerName() const { return m_server.fullServerName(); }
    QString errorString() const { return m_server.errorString(); }

signals:
    void quitRequested();

private:
    void acceptConnections();
    void readCommands(QLocalSocket* socket);

    BoardSimControl& m_control;
    QLocalServer m_server;
};
