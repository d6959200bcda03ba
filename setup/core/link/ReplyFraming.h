#pragma once

#include <QByteArray>
#include <QString>

// Framing of the board's line replies ("OK\r\n", "WAIT RTS\r\n", terminal lines). Bytes from
// the board are data: nothing here trusts their length or content.
namespace ReplyFraming {

// A reply longer than this without a line end is not a reply of the board: the receive
// buffer is never allowed to grow past it.
constexpr qsizetype MaxReplyLength = 256;

// The buffer is worth comparing: longer than 2 characters and ending in "\n".
bool isComplete(const QByteArray& buffer);

// More than MaxReplyLength bytes have come without completing a reply.
bool isOverlong(const QByteArray& buffer);

// The bytes as a readable text: printable ASCII as it is, CR and LF as "\r" and "\n", any
// other byte as "<XX>" (hexadecimal).
QString printable(const QByteArray& bytes);

// The bytes as lines for a display: line breaks (CR LF, CR or LF) split lines, bytes from 0x80
// up are code page 1250 characters (the board's Czech texts), control bytes and the code page's
// empty positions show as "<XX>".
QStringList displayLines(const QByteArray& bytes);

} // namespace ReplyFraming
