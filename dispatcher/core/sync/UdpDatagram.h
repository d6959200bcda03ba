#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// How a datagram is meant: "singlecast" goes to the request layer, "broadcast" is a presence
// announcement that the receiver answers.
enum class CastKind
{
    Singlecast,
    Broadcast
};

// One datagram between workstations: the kind, the sender's computer name and the payload lines,
// each line ended by CR LF (the last one too), sent as UTF-8; received as UTF-8 when the bytes
// are valid UTF-8, otherwise as code page 1250.
struct UdpDatagram
{
    // Receivers drop anything longer, so senders never build it.
    static constexpr qsizetype MaxSize = 8192;

    QString kind; // line 1 as received; "singlecast", "broadcast" or anything else
    QString sender;
    QStringList payload; // lines 3 and following

    // The payload lines joined with CR LF, as the request layer reads them.
    QString payloadText() const;

    // Null unless the bytes are a datagram of this system: at most MaxSize bytes, text (UTF-8,
    // or code page 1250 when not valid UTF-8) without control characters, CR LF after every line,
    // at least three lines, and a sender that is a plausible computer name. Whatever comes from the
    // network goes through here.
    static std::optional<UdpDatagram> Parse(const QByteArray& data);

    // Line breaks inside the payload (CR LF, LF or CR) become CR LF.
    static QByteArray Build(CastKind kind, const QString& sender, const QString& payload);
};

QString CastKindText(CastKind kind);

// Letters, digits, '-', '_' and '.', starting with a letter or a digit, at most 253 characters:
// what a host name or a workstation name can be. Nothing else is accepted as a sender.
bool IsPlausibleComputerName(const QString& name);
