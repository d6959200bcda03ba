#pragma once

#include <QLocalServer>
#include <QObject>
#include <QSet>
#include <QString>

class QLocalSocket;
class TDmMain;
class TFrmMain;

// The operator's hands for a soak run (MOVEXA_SOAK_CONTROL=<socket name>): a local socket
// taking one command a line and answering one line, "OK …" or "ERR <reason>". Every command
// goes through what the window's own controls call.
//
// - "login NAME PASSWORD": the lock screen's log-in box and its button; "ERR password change
//   required" when the administrator's initial password must be replaced first (the dialog is
//   left with "Storno").
// - "logout": "Odhlášení" pressed, and Yes to its question when it asks one.
// - "take KEY": the emergency call of that IdVolani chosen on the calls page and "Převzít"
//   pressed, when nobody has it.
// - "resolve KEY": resolving the emergency call of that IdVolani ("Vyřízeno").
// - "open": "OK k1 k2 …", the open emergency calls of the call list.
// - "ack": "OK n", OK pressed on each of the n message boxes shown.
// - "udp drop PERCENT": that share of the workstations' datagrams read is lost.
// - "udp delay MS": every datagram read is handled that much later.
// - "udp normal": the network as it is.
//
// A client may leave while its command waits in a dialog (the answer is then dropped). The
// dialog a command opens is closed through another connection: the client's own next lines
// are read only once its command has returned.
//
// Never offered unless the variable names a socket: a normal start listens on nothing.
class SoakControl : public QObject
{
    Q_OBJECT

public:
    SoakControl(TDmMain& dataModule, TFrmMain& window, QObject* parent = nullptr);
    bool listen(const QString& name);
    QString errorString() const { return server_.errorString(); }

    // The answer to one command line.
    QString execute(const QString& line);

private:
    void accept();
    void read(QLocalSocket* socket);
    void release(QLocalSocket* socket);
    QString logIn(const QString& name, const QString& password);
    QString logOut();
    QString take(qint64 key);
    QString resolve(qint64 key);
    QString openCalls();
    QString acknowledge();
    QString network(const QString& fault, const QString& amount);

    TDmMain& dm_;
    TFrmMain& window_;
    // Before the server: its sockets, deleted with it, still report their end here.
    QSet<QLocalSocket*> running_; // a command of the client runs
    QSet<QLocalSocket*> left_;    // … and the client has gone meanwhile
    QLocalServer server_;
};
