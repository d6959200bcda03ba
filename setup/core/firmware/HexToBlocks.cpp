/*
 * Turns Intel HEX text into the loader's ten-byte blocks and checks that text before it is used.
 * scanRecords finds each ":" and hands a Record, a positional view of the text, to a visitor.
 * HexToBlocks and checkRecords both walk the text this way, and both stop at the first data record
 * whose address reaches the end, so the check covers exactly the records the conversion reads.
 * checkFile chains the name, record and block-count checks, and loadFile reads a file and then
 * calls it.
 */
#include "HexToBlocks.h"

#include "HexText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace FirmwareImage {
namespace {

// This is compared with the record's address high byte halved: a high byte of 0x30 gives a word
// high of 24, so that record ends the image.
constexpr int EndWordHigh = 23; // word address 0x1800 and above

// One record as the scanner sees it, its fields read by position after the ":".
struct Record
{
    // A reference into the scanned text, so a Record must not outlive it. Positions count from the
    // colon: the count is at 1, the address at 3, the type at 7 and the data from 9.
    const QByteArray& text;
    qsizetype colon;

    QByteArray character(int position) const { return text.mid(colon + position, 1); }
    int pair(int position) const
    {
        return HexPairToByte(character(position), character(position + 1));
    }
    int count() const { return pair(1); }
    int addressHigh() const { return pair(3); }
    int addressLow() const { return pair(5); }
    bool isData() const { return character(7) == "0" && character(8) == "0"; }
    bool endsImage() const { return isData() && addressHigh() / 2 > EndWordHigh; }
    int dataByte(int number) const { return pair(9 + 2 * (number - 1)); }
    // Just past the checksum: the colon, 2 count, 4 address and 2 type characters, 2 per data
    // byte, then 2 checksum characters, so 11 + 2 × count.
    qsizetype next() const { return colon + 11 + 2 * count(); }
};

// Visits each record the conversion reads, in order; the visitor returns false to stop.
template <typename Visitor> void scanRecords(const QByteArray& text, Visitor visit)
{
    qsizetype position = 0;
    while (position < text.size()) {
        // Line ends and any other text between records are stepped over one character at a time.
        if (text[position] != ':') {
            ++position;
            continue;
        }
        const Record record{text, position};
        if (!visit(record))
            return;
        position = record.next();
    }
}

QByteArray block(const Record& record, int firstByte, int low, int high)
{
    QByteArray bytes;
    bytes.append(char(low)).append(char(high));
    // Four pairs make the block's four words: firstByte 1 reads data bytes 1 to 8, and firstByte 9
    // reads bytes 9 to 16. With a count of 6, the fourth pair is filled with FF FF.
    for (int pairIndex = 0; pairIndex < 4; ++pairIndex) {
        const int number = firstByte + 2 * pairIndex;
        // Bytes go in pairs, each pair present when the count reaches its first byte; an odd
        // count lends the checksum as the last pair's second byte.
        if (record.count() >= number)
            bytes.append(char(record.dataByte(number))).append(char(record.dataByte(number + 1)));
        else
            bytes.append('\xff').append('\xff');
    }
    return bytes;
}

void advance(int* low, int* high)
{
    *low += 4;
    // Each block holds four words: a low of 252 becomes 256, so it goes to 0 and the high is
    // raised by one.
    if (*low > 255) {
        *low = 0;
        *high += 1;
    }
}

bool isUpperHexDigit(char character)
{
    return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'F');
}

int lineOf(const QByteArray& text, qsizetype position)
{
    // Lines count from 1: the number is the line feeds before the colon, plus one.
    return int(text.left(position).count('\n')) + 1;
}

QString recordProblem(const Record& record)
{
    const QByteArray& text = record.text;
    // The characters after the colon, checksum included: a count of 16 gives 43, so offsets 1 to
    // 42 are checked.
    const qsizetype length = 11 + 2 * qsizetype(record.count());
    for (qsizetype offset = 1; offset < length; ++offset) {
        const qsizetype at = record.colon + offset;
        if (at >= text.size())
            return QStringLiteral("the record is cut short");
        if (!isUpperHexDigit(text[at])) {
            return QStringLiteral("character %1 is not an upper-case hexadecimal digit")
                .arg(QString::fromLatin1(ByteToHex(text.mid(at, 1))).prepend(QStringLiteral("0x")));
        }
    }
    int sum = 0;
    // Sums the count, address, type and data bytes, leaving the checksum pair out. The wanted
    // checksum is the two's complement of the sum's low byte, so a sum of 0x1C3 wants 0x3D.
    for (int position = 1; position < length - 2; position += 2)
        sum += record.pair(position);
    const int wanted = (0x100 - (sum & 0xff)) & 0xff;
    const int written = record.pair(int(length) - 2);
    if (wanted != written)
        return QStringLiteral("checksum is %1, should be %2")
            .arg(QString::number(written, 16).toUpper().rightJustified(2, QLatin1Char('0')),
                 QString::number(wanted, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    return {};
}

} // namespace

QList<QByteArray> HexToBlocks(const QByteArray& text)
{
    QList<QByteArray> blocks;
    scanRecords(text, [&blocks](const Record& record) {
        if (!record.isData())
            return true;
        int high = record.addressHigh() / 2;
        // The byte address is halved into a word address: byte address 0x0310 has high byte 3,
        // which gives word high 1 and low 0x10 / 2 + 128 = 136, so word address 0x188.
        int low = record.addressLow() / 2 + (record.addressHigh() % 2 == 1 ? 128 : 0);
        // This is tested before the skip of words 0 to 3, so the end block is appended and nothing
        // after it is converted.
        if (record.endsImage()) {
            blocks.append(EndBlock);
            return false;
        }
        if (high == 0 && low < 4)
            return true;
        blocks.append(block(record, 1, low, high));
        advance(&low, &high);
        // A second block is made only when there are more than 8 data bytes; bytes past the 16th
        // are never read.
        if (record.count() > 8) {
            blocks.append(block(record, 9, low, high));
            advance(&low, &high);
        }
        return true;
    });
    return blocks;
}

QString checkRecords(const QByteArray& text)
{
    QString problem;
    scanRecords(text, [&](const Record& record) {
        problem = recordProblem(record);
        if (!problem.isEmpty()) {
            problem =
                QStringLiteral("record at line %1: ").arg(lineOf(text, record.colon)) + problem;
            return false;
        }
        return !record.endsImage(); // what follows is never read
    });
    return problem;
}

QString checkFile(const QString& path, const QByteArray& text)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const qsizetype dot = absolute.lastIndexOf(QLatin1Char('.'));
    // The length test is on the absolute path. The extension is trimmed and upper-cased before the
    // comparison, so "fw.hex" passes.
    if (absolute.size() < 8 || dot < 0 ||
        absolute.mid(dot + 1).trimmed().toUpper() != QLatin1String("HEX"))
        return QStringLiteral("the file name must end in .HEX");
    const QString problem = checkRecords(text);
    if (!problem.isEmpty())
        return problem;
    const QList<QByteArray> blocks = HexToBlocks(text);
    // This happens when there are no data records past word 3 and no record reaches the end
    // address; a record that does adds the end block.
    if (blocks.isEmpty())
        return QStringLiteral("the file holds no program words for the board");
    if (blocks.size() > MaxBlocks)
        return QStringLiteral("the file needs %1 blocks, the board takes %2")
            .arg(blocks.size())
            .arg(MaxBlocks);
    return {};
}

QString loadFile(const QString& path, QByteArray* text)
{
    QFile file(path);
    // When the file cannot be opened, *text is left as it was.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the file: ") + file.errorString();
    *text = file.readAll();
    return checkFile(path, *text);
}

QStringList listing(const QList<QByteArray>& blocks)
{
    QStringList lines;
    for (qsizetype index = 0; index < blocks.size(); ++index) {
        // Block numbers count from 1 and are zero-padded to four digits, as in "0001: ".
        lines << QStringLiteral("%1: ").arg(index + 1, 4, 10, QLatin1Char('0')) +
                     QString::fromLatin1(blocks[index].toHex(' ').toUpper());
    }
    lines << QStringLiteral("blocks: %1").arg(blocks.size());
    return lines;
}

} // namespace FirmwareImage
