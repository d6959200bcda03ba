#include "ReplyFraming.h"

#include <QStringList>

namespace ReplyFraming {
namespace {

bool isPrintable(char byte)
{
    return byte >= 0x20 && byte < 0x7f;
}

QString hexByte(char byte)
{
    return QStringLiteral("<%1>").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

bool isComplete(const QByteArray& buffer)
{
    return buffer.size() > 2 && buffer.endsWith('\n');
}

bool isOverlong(const QByteArray& buffer)
{
    return buffer.size() > MaxReplyLength && !isComplete(buffer);
}

QString printable(const QByteArray& bytes)
{
    QString text;
    for (const char byte : bytes) {
        if (byte == '\r')
            text += QStringLiteral("\\r");
        else if (byte == '\n')
            text += QStringLiteral("\\n");
        else if (isPrintable(byte))
            text += QLatin1Char(byte);
        else
            text += hexByte(byte);
    }
    return text;
}

QStringList displayLines(const QByteArray& bytes)
{
    QStringList lines{QString()};
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == '\r' || byte == '\n') {
            if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            lines.append(QString());
        } else {
            lines.last() += isPrintable(byte) ? QString(QLatin1Char(byte)) : hexByte(byte);
        }
    }
    return lines;
}

} // namespace ReplyFraming
