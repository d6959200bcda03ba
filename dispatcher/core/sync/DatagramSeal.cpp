/*
 * Appends and checks the HMAC line of a datagram: Seal builds the stamp "<sequence>;<time>" and
 * the HMAC-SHA256 of the datagram followed by that stamp, and Open splits the last line off and
 * recomputes the same code to compare. Both pass the data through untouched when no key is set.
 */
#include "DatagramSeal.h"

#include "ConstantTime.h"

#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>

namespace {
const QByteArray prefix = QByteArrayLiteral("HMAC=");
const QByteArray lineEnd = QByteArrayLiteral("\r\n");
} // namespace

QByteArray DatagramSeal::code(const QByteArray& datagram, const QByteArray& stamp) const
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key_);
    mac.addData(datagram);
    mac.addData(stamp);
    return mac.result();
}

QByteArray DatagramSeal::Seal(const QByteArray& datagram, quint64 sequence, qint64 timeMs) const
{
    if (!isEnabled())
        return datagram;
    const QByteArray stamp = QByteArray::number(sequence) + ';' + QByteArray::number(timeMs);
    return datagram + prefix + stamp + ';' + code(datagram, stamp).toBase64() + lineEnd;
}

std::optional<DatagramSeal::Opened> DatagramSeal::Open(const QByteArray& data) const
{
    if (!isEnabled())
        return Opened{data, 0, 0};
    if (!data.endsWith(lineEnd))
        return std::nullopt;
    const QByteArray body = data.first(data.size() - lineEnd.size());
    // The HMAC line is taken from after the last CRLF before the final one, so a sealed datagram
    // must itself end with CRLF; for "A\r\nHMAC=5;7;c\r\n" the datagram is "A\r\n".
    const qsizetype lineStart = body.lastIndexOf(lineEnd);
    if (lineStart < 0)
        return std::nullopt;
    const QByteArray line = body.mid(lineStart + lineEnd.size());
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QList<QByteArray> parts = line.mid(prefix.size()).split(';');
    if (parts.size() != 3)
        return std::nullopt;
    bool sequenceOk = false;
    bool timeOk = false;
    Opened opened;
    opened.sequence = parts[0].toULongLong(&sequenceOk);
    opened.timeMs = parts[1].toLongLong(&timeOk);
    if (!sequenceOk || !timeOk)
        return std::nullopt;
    opened.datagram = data.first(lineStart + lineEnd.size());
    // The stamp is rebuilt from the received text rather than from the parsed numbers, so the code
    // is checked over exactly the bytes that were sealed.
    const QByteArray stamp = parts[0] + ';' + parts[1];
    if (!EqualInConstantTime(code(opened.datagram, stamp), QByteArray::fromBase64(parts[2])))
        return std::nullopt;
    return opened;
}
