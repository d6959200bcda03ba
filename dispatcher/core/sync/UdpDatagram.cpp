/*
 * Turns datagram bytes into a kind, a sender and payload lines, and back again. Every line, the
 * last one included, ends with CR LF. Parse rejects a datagram whose last line is not closed,
 * whose text holds control or format characters, that has fewer than three lines, or whose sender
 * is not a plausible computer name. Build writes UTF-8 and turns every payload line break into CR
 * LF, so the receiver's Parse sees the same lines.
 */
#include "UdpDatagram.h"

#include "CodePage.h"

#include <QStringDecoder>

namespace {

const QByteArray lineEnd = QByteArrayLiteral("\r\n");

bool hasControlCharacter(const QString& line)
{
    for (const QChar c : line) {
        // The loop goes one QChar at a time, so each half of a surrogate pair is tested on its
        // own. Any character outside the Basic Multilingual Plane therefore rejects the line, as
        // do invisible format marks.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.isNonCharacter() || c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

QString CastKindText(CastKind kind)
{
    return kind == CastKind::Broadcast ? QStringLiteral("broadcast") : QStringLiteral("singlecast");
}

bool IsPlausibleComputerName(const QString& name)
{
    // 253 is the longest name DNS allows.
    if (name.isEmpty() || name.size() > 253 || !name.front().isLetterOrNumber())
        return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            return false;
    }
    return true;
}

QString UdpDatagram::payloadText() const
{
    return payload.join(QStringLiteral("\r\n"));
}

std::optional<UdpDatagram> UdpDatagram::Parse(const QByteArray& data)
{
    // A datagram cut short loses its last CR LF; one without it is not taken as complete.
    if (data.size() > MaxSize || !data.endsWith(lineEnd))
        return std::nullopt;
    // Example: "singlecast\r\nPC1\r\nX\r\n" loses its final CR LF and splits into the three lines
    // "singlecast", "PC1" and "X".
    const QByteArray body = data.first(data.size() - lineEnd.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(body);
    // Workstations of earlier versions on a Czech system send their code page: bytes that are
    // no UTF-8 are read as code page 1250.
    if (decoder.hasError())
        text = CodePage::fromCp1250(body);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // An empty payload still passes: Build gives "kind\r\nsender\r\n\r\n", which splits into kind,
    // sender and one empty line.
    if (lines.size() < 3)
        return std::nullopt;
    // A lone CR or LF left after splitting on CR LF counts as a control character, so it rejects
    // the whole datagram.
    for (const QString& line : lines) {
        if (hasControlCharacter(line))
            return std::nullopt;
    }
    if (!IsPlausibleComputerName(lines[1]))
        return std::nullopt;
    UdpDatagram datagram;
    datagram.kind = lines[0];
    datagram.sender = lines[1];
    datagram.payload = lines.mid(2);
    return datagram;
}

QByteArray UdpDatagram::Build(CastKind kind, const QString& sender, const QString& payload)
{
    QString normalised = payload;
    // CR LF must become LF before lone CRs are replaced; otherwise each CR LF would turn into two
    // line breaks.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    QByteArray data = CastKindText(kind).toUtf8() + lineEnd + sender.toUtf8() + lineEnd;
    for (const QString& line : normalised.split(u'\n'))
        data += line.toUtf8() + lineEnd;
    return data;
}
