#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay in front of the server that, when armed, lets the next COMMIT through and then
// cuts the client's connection before the answer reaches it: the transaction is committed, the
// client only sees the connection lost.
class CommitCutter
{
public:
    // serverSocket: the server's socket file; user: who the relayed URL logs in as.
    CommitCutter(const QString& serverSocket, const QString& user);
    ~CommitCutter();

    quint16 port() const { return port_; }
    QString url() const; // database "movexa" through the relay
    void cutNextCommit() { armed_ = true; }
    bool hasCut() const { return cut_; }

private:
    void serve();
    void relay(int client);

    QString serverSocket_;
    QString user_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> armed_{false};
    std::atomic<bool> cut_{false};
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex relaysLock_;
    std::vector<std::thread> relays_;
};
