/*
 * Relays TCP connections on a loopback port to the PostgreSQL server's Unix socket, with the
 * option of swallowing the server's reply to a COMMIT. The constructor binds and starts an
 * acceptor thread. serve() polls for clients and starts one relay thread per client, and each
 * relay copies bytes both ways while watching the client's stream for the COMMIT text. armed_,
 * cut_ and stopping_ are atomics shared between the test thread and these threads; every loop
 * polls in 50 ms steps so it notices stopping_.
 */
#include "fixture_commitcutter.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

CommitCutter::CommitCutter(const QString& serverSocket, const QString& user)
    : serverSocket_(serverSocket), user_(user)
{
    // Binding with port 0, left by the zeroed address, lets the kernel choose a free port;
    // getsockname reads it back for port() and url().
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("relay cannot listen");
    port_ = ntohs(address.sin_port);
    // The acceptor starts only after listener_ and port_ are set, since it uses them at once.
    acceptor_ = std::thread([this] { serve(); });
}

CommitCutter::~CommitCutter()
{
    // stopping_ is set before any join so every polling loop ends within about 50 ms; the acceptor
    // is joined first, so no relay is added while the list is joined under the lock.
    stopping_ = true;
    acceptor_.join();
    ::close(listener_);
    std::lock_guard<std::mutex> locked(relaysLock_);
    for (std::thread& relay : relays_)
        relay.join();
}

QString CommitCutter::url() const
{
    // The relay reads the statements, so the connection to it stays in clear; it passes them to
    // the server's socket, where its account needs no password.
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/movexa?sslmode=disable&channel_binding="
                          "disable")
        .arg(user_)
        .arg(port_);
}

void CommitCutter::serve()
{
    while (!stopping_) {
        pollfd waiting = {listener_, POLLIN, 0};
        // The 50 ms timeout keeps the loop checking stopping_ instead of blocking until a client
        // comes.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> locked(relaysLock_);
        // Each client gets its own thread; threads are joined only in the destructor, so they stay
        // in the list for the relay's life.
        relays_.emplace_back([this, client] { relay(client); });
    }
}

void CommitCutter::relay(int client)
{
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(serverSocket_);
    // The path is cut to leave the last byte of the zeroed sun_path as its terminating zero.
    std::memcpy(address.sun_path, path.constData(),
                std::min<size_t>(size_t(path.size()), sizeof(address.sun_path) - 1));
    if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(server);
        ::close(client);
        return;
    }
    // The simple-query message of a COMMIT: 'Q', its length, the text and its terminating zero.
    static const QByteArray commit = QByteArrayLiteral("COMMIT") + '\0';
    QByteArray recent; // the last bytes from the client, for a message split between reads
    bool commitPassed = false;
    char buffer[65536];
    while (!stopping_) {
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(ends, 2, 50) <= 0)
            continue;
        if (ends[0].revents) {
            const ssize_t got = ::read(client, buffer, sizeof(buffer));
            if (got <= 0 || ::write(server, buffer, size_t(got)) != got)
                break;
            // Keeping the last 64 bytes finds a COMMIT split between reads, for example COM at the
            // end of one read and MIT with its zero at the start of the next.
            recent = (recent + QByteArray(buffer, got)).right(64);
            // The COMMIT has already been written to the server above, so it is carried out; only
            // while armed does it mark this connection.
            if (armed_ && recent.contains(commit))
                commitPassed = true;
        }
        if (ends[1].revents) {
            const ssize_t got = ::read(server, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            // The first bytes from the server after the commit are taken as its answer: the relay
            // disarms, records the cut and closes both ends without forwarding them.
            if (commitPassed) {
                armed_ = false;
                cut_ = true;
                break; // the answer to the commit never reaches the client
            }
            if (::write(client, buffer, size_t(got)) != got)
                break;
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    ::close(server);
}
