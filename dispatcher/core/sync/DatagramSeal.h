#pragma once

#include <QByteArray>

#include <optional>

// The shared key of the workstations, when one is set: every datagram ends with the line
// "HMAC=<sequence>;<time>;<code>", the code an HMAC-SHA256 under the key over everything before
// that line followed by "<sequence>;<time>". The sequence grows with every datagram a
// workstation sends (it starts from the time of day in microseconds, so a restart never goes
// back); the time is the sender's UTC time in milliseconds. Without a key nothing is added.
class DatagramSeal
{
public:
    struct Opened
    {
        QByteArray datagram; // without the HMAC line
        quint64 sequence = 0;
        qint64 timeMs = 0;
    };

    DatagramSeal() = default;
    explicit DatagramSeal(const QByteArray& key) : key_(key) {}

    bool isEnabled() const { return !key_.isEmpty(); }

    // The datagram with its HMAC line; unchanged without a key.
    QByteArray Seal(const QByteArray& datagram, quint64 sequence, qint64 timeMs) const;

    // The datagram without its HMAC line when that line is there and its code is right under the
    // key; nothing otherwise. Without a key the datagram as it came.
    std::optional<Opened> Open(const QByteArray& data) const;

private:
    QByteArray code(const QByteArray& datagram, const QByteArray& stamp) const;

    QByteArray key_;
};
