/*
 * Checks the rules that any bytes must meet once the parsers have seen them. The raw bytes first
 * go through the request check on their own. They then go to the datagram parser, and an accepted
 * datagram is checked for size, sender, payload and an exact rebuild. Its payload text then goes
 * through the request check once more. Each step returns a message naming the first broken rule,
 * and an empty string means all rules held.
 */
#include "fixture_datagram_check.h"

#include "UdpDatagram.h"
#include "UdpRequest.h"

namespace {

QString checkRequest(const QString& text)
{
    // A text that the parser rejects breaks no rule, so it returns empty, just as the end of the
    // function does.
    const std::optional<QStringList> request = UdpRequest::Parse(text);
    if (!request)
        return {};
    const QString kind = UdpRequest::Value(*request, QStringLiteral("UDPREQUEST"));
    if (kind != UdpRequest::Refresh && kind != UdpRequest::AfterScroll)
        return QStringLiteral("request accepted with UDPREQUEST=") + kind;
    for (const QString& line : *request) {
        // indexOf returns -1 when there is no '=' and 0 when '=' comes first, so "<= 0" rejects
        // both "KEY" and "=17". endsWith rejects "KEY=".
        if (line.indexOf(u'=') <= 0 || line.endsWith(u'='))
            return QStringLiteral("request line without name or value: ") + line;
    }
    if (kind == UdpRequest::Refresh) {
        bool isNumber = false;
        // toLongLong only sets isNumber; the number itself is discarded. "17" passes, while "17x"
        // and an absent KEY (empty value) fail.
        UdpRequest::Value(*request, QStringLiteral("KEY")).toLongLong(&isNumber);
        if (!isNumber)
            return QStringLiteral("REFRESH accepted without a numeric KEY");
    }
    return {};
}

} // namespace

QString CheckDatagramInvariants(const QByteArray& data)
{
    // The request parser sees texts that passed the datagram parser, but must stand alone too.
    if (const QString broken = checkRequest(QString::fromUtf8(data)); !broken.isEmpty())
        return broken;
    const std::optional<UdpDatagram> datagram = UdpDatagram::Parse(data);
    if (!datagram)
        return {};
    // Size is checked only after Parse accepted the bytes, because anything rejected breaks no
    // rule however large it is.
    if (data.size() > UdpDatagram::MaxSize)
        return QStringLiteral("oversized datagram accepted");
    if (!IsPlausibleComputerName(datagram->sender))
        return QStringLiteral("implausible sender accepted");
    if (datagram->payload.isEmpty())
        return QStringLiteral("datagram without payload accepted");
    // Only the kind whose text equals the parsed kind is rebuilt. Build must then give back the
    // same bytes from sender and payload alone.
    for (const CastKind kind : {CastKind::Singlecast, CastKind::Broadcast}) {
        if (datagram->kind == CastKindText(kind) &&
            UdpDatagram::Build(kind, datagram->sender, datagram->payloadText()) != data)
            return QStringLiteral("accepted datagram not rebuilt byte for byte");
    }
    return checkRequest(datagram->payloadText());
}
