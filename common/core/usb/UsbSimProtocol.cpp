/*
 * Implements the frame format and payload codings described in the header. encode builds frames
 * with a big-endian 16-bit length, the number and list helpers code payloads, and FrameReader cuts
 * a received stream back into frames. Decoding checks every length against the bytes present and
 * fails rather than read past them.
 */
#include "UsbSimProtocol.h"

namespace UsbSimProtocol {

namespace {

QByteArray oneFrame(char type, QByteArrayView payload)
{
    QByteArray frame;
    frame.reserve(3 + payload.size());
    frame.append(type);
    // A 300-byte payload gets the length bytes 0x01 and 0x2C.
    frame.append(char((payload.size() >> 8) & 0xFF));
    frame.append(char(payload.size() & 0xFF));
    frame.append(payload);
    return frame;
}

QByteArray shortText(const QString& text)
{
    // The device list keeps each text's length in one byte, so texts are cut at 255 bytes.
    return text.toLatin1().left(255);
}

} // namespace

QByteArray encode(char type, const QByteArray& payload)
{
    if (payload.size() <= MaxPayload)
        return oneFrame(type, payload);
    Q_ASSERT(type == Data);
    QByteArray frames;
    // A 70000-byte Data payload becomes two frames, of 65535 and 4465 bytes.
    for (qsizetype at = 0; at < payload.size(); at += MaxPayload)
        frames += oneFrame(type, QByteArrayView(payload).sliced(
                                     at, qMin<qsizetype>(MaxPayload, payload.size() - at)));
    return frames;
}

QByteArray encodeUInt32(quint32 value)
{
    QByteArray bytes(4, 0);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

bool decodeUInt32(const QByteArray& payload, quint32* value)
{
    if (payload.size() != 4)
        return false;
    quint32 result = 0;
    for (int i = 0; i < 4; ++i)
        result = (result << 8) | quint8(payload[i]);
    *value = result;
    return true;
}

QByteArray encodeDeviceList(const QList<UsbDeviceInfo>& devices)
{
    QByteArray payload;
    // The count field holds at most 65535, and devices beyond that are left out.
    const qsizetype count = qMin<qsizetype>(devices.size(), 0xFFFF);
    payload.append(char((count >> 8) & 0xFF));
    payload.append(char(count & 0xFF));
    for (qsizetype i = 0; i < count; ++i) {
        for (const QString& text : {devices[i].description, devices[i].serial}) {
            const QByteArray bytes = shortText(text);
            payload.append(char(bytes.size()));
            payload.append(bytes);
        }
    }
    return payload;
}

bool decodeDeviceList(const QByteArray& payload, QList<UsbDeviceInfo>* devices)
{
    devices->clear();
    if (payload.size() < 2)
        return false;
    const int count = (quint8(payload[0]) << 8) | quint8(payload[1]);
    qsizetype at = 2;
    auto takeText = [&](QString* text) {
        if (at >= payload.size())
            return false;
        const int length = quint8(payload[at++]);
        if (at + length > payload.size())
            return false;
        *text = QString::fromLatin1(payload.mid(at, length));
        at += length;
        return true;
    };
    for (int i = 0; i < count; ++i) {
        UsbDeviceInfo info;
        if (!takeText(&info.description) || !takeText(&info.serial))
            return false;
        devices->append(info);
    }
    // Any bytes left over after the last device make the whole list invalid.
    return at == payload.size();
}

void FrameReader::append(const QByteArray& bytes)
{
    // The buffer starts over only when every byte has been taken, so a partial frame at the end is
    // never lost.
    if (m_position > 0 && m_position == m_buffer.size()) {
        m_buffer.clear();
        m_position = 0;
    }
    m_buffer.append(bytes);
}

bool FrameReader::next(Frame* frame)
{
    const qsizetype left = m_buffer.size() - m_position;
    if (left < 3)
        return false;
    const int length = (quint8(m_buffer[m_position + 1]) << 8) | quint8(m_buffer[m_position + 2]);
    // With 5 bytes left and a length field of 4, the frame needs 7 bytes, so it waits for more
    // input.
    if (left < 3 + length)
        return false;
    frame->type = m_buffer[m_position];
    frame->payload = m_buffer.mid(m_position + 3, length);
    m_position += 3 + length;
    // Only bytes already taken are removed, so a partial frame after the position stays in the
    // buffer.
    if (m_position > 65536) { // keep the buffer from growing while frames keep coming
        m_buffer.remove(0, m_position);
        m_position = 0;
    }
    return true;
}

} // namespace UsbSimProtocol
