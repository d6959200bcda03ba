#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The firmware image of an Intel HEX text as the board's loader takes it: ten-byte blocks of
// a word address (low, high) and four program words, word addresses 4 to 0x17FF, closed by
// the end block when the text reaches word address 0x1800.
namespace FirmwareImage {

constexpr int BlockSize = 10;
constexpr int MaxBlocks = 1540; // every word address of the loader, aligned, and the end block
inline const QByteArray EndBlock = QByteArray("\x55\xff", 2) + QByteArray(8, '\xff');

// The conversion as the loader's program always made it: records found by their ":", fields
// read by position, non-data records and words 0 to 3 skipped, two blocks at most per record.
// The checksum is not looked at here (see checkRecords).
QList<QByteArray> HexToBlocks(const QByteArray& text);

// Every record HexToBlocks would read, checked before anything is sent: upper-case hexadecimal
// digits (lower case would be read as 0), the whole record present, the checksum right.
// Empty when all is well, else which record is wrong ("record at line 12: checksum is 3C,
// should be 3D").
QString checkRecords(const QByteArray& text);

// The window's checks of a chosen file: its name (full path of at least 8 characters,
// extension "HEX" in any case), its records, and blocks within the loader's table. Empty
// when the file may be sent; else the line saying what is wrong.
QString checkFile(const QString& path, const QByteArray& text);

// Reads the file and checks it as checkFile does; the text goes to *text even when refused.
// Empty when the file may be sent, else what is wrong (a file that cannot be read included).
QString loadFile(const QString& path, QByteArray* text);

// "NNNN: XX XX …" (block number from 1, bytes in sending order), then "blocks: N".
QStringList listing(const QList<QByteArray>& blocks);

} // namespace FirmwareImage
