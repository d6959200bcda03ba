// HexToBlocks on small files with blocks written out by hand, on a file objcopy made from a
// binary, the record checks before sending, and "Parvel --check-hex".

#include "CheckHex.h"
#include "HexToBlocks.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads a file from the hex fixtures folder. One that cannot be opened reads as empty, which
// edgeCases checks before comparing.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(PARVEL_HEX_FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// edge.hex, block by block: words 0 to 3 skipped with their whole record, a comment line,
// 16-, 4-, 8- and 3-byte records, a record across a 256-word boundary, the end block at word
// 0x1800, and a record after it that is never read.
const QList<QByteArray> EdgeBlocks = {
    bytes("04 00 00 01 02 03 04 05 06 07"), bytes("08 00 08 09 0A 0B 0C 0D 0E 0F"),
    bytes("10 00 A1 A2 A3 A4 FF FF FF FF"), bytes("18 00 B0 B1 B2 B3 B4 B5 B6 B7"),
    bytes("20 00 C1 C2 C3 77 FF FF FF FF"), // odd count: the checksum 77 fills the pair
    bytes("FC 00 D0 D1 D2 D3 D4 D5 D6 D7"), bytes("00 01 D8 D9 DA DB DC DD DE DF"),
    bytes("55 FF FF FF FF FF FF FF FF FF")};

} // namespace

class TestHexToBlocks : public QObject
{
    Q_OBJECT

private slots:
    void edgeCases()
    {
        const QByteArray text = fixture(QStringLiteral("edge.hex"));
        QVERIFY(!text.isEmpty());
        // edge.hex must give exactly these blocks and pass both the record checks and the file
        // check; the upper-case-mixed .Hex extension is accepted.
        QCOMPARE(FirmwareImage::HexToBlocks(text), EdgeBlocks);
        QCOMPARE(FirmwareImage::checkRecords(text), QString());
        QCOMPARE(FirmwareImage::checkFile(QStringLiteral("/tmp/firmware.Hex"), text), QString());
    }

    void singleRecords_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("blocks");
        // Each block is its starting word address, low byte first, then 8 data bytes padded with
        // FF. A record at byte address 0x0008 starts at word 4, so its 16 bytes make two blocks,
        // at words 4 and 8.
        QTest::newRow("16 bytes at word 4")
            << QByteArray(":10000800000102030405060708090A0B0C0D0E0F70")
            << QList<QByteArray>{bytes("04 00 00 01 02 03 04 05 06 07"),
                                 bytes("08 00 08 09 0A 0B 0C 0D 0E 0F")};
        // A record starting at word 0 is skipped whole, including its words past the first four.
        QTest::newRow("16 bytes at 0 give nothing")
            << QByteArray(":10000000E0E1E2E3E4E5E6E7E8E9EAEBECEDEEEF78") << QList<QByteArray>{};
        QTest::newRow("end of file and segment records")
            << QByteArray(":020000040000FA\r\n:00000001FF\r\n") << QList<QByteArray>{};
        // A record at byte address 0x3000, which is word 0x1800, ends the image at once. Only the
        // end block is returned, and the record after it is never read.
        QTest::newRow("first record at 0x3000 ends at once")
            << QByteArray(":02300000123488\r\n:04002000A1A2A3A452")
            << QList<QByteArray>{FirmwareImage::EndBlock};
        // HexToBlocks reads a to f as 0, so a1 a2 a3 a4 become 01 02 03 04. checkRecords refuses
        // such a file, as refusedFiles shows.
        QTest::newRow("lower-case letters read as 0")
            << QByteArray(":04002000a1a2a3a452")
            << QList<QByteArray>{bytes("10 00 01 02 03 04 FF FF FF FF")};
        QTest::newRow("text glued to records")
            << QByteArray("xx:04002000A1A2A3A452yy:04002400B1B2B3B4??")
            << QList<QByteArray>{bytes("10 00 A1 A2 A3 A4 FF FF FF FF"),
                                 bytes("12 00 B1 B2 B3 B4 FF FF FF FF")};
        // A record shorter than its length field claims gives no block.
        QTest::newRow("cut-off record") << QByteArray(":0400200") << QList<QByteArray>{};
    }
    void singleRecords()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, blocks);
        QCOMPARE(FirmwareImage::HexToBlocks(text), blocks);
    }

    void objcopyImage()
    {
        QTemporaryDir folder;
        QByteArray binary;
        // 200 bytes of a fixed pattern in which no two bytes are equal, so a block taken from the
        // wrong offset would show.
        for (int index = 0; index < 200; ++index)
            binary.append(char((index * 37 + 11) & 0xff));
        QFile image(folder.filePath(QStringLiteral("image.bin")));
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(binary);
        image.close();
        const QString hexPath = folder.filePath(QStringLiteral("image.hex"));
        QProcess objcopy;
        objcopy.start(QStringLiteral("objcopy"),
                      {QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"),
                       QStringLiteral("ihex"), image.fileName(), hexPath});
        // objcopy from binutils must be on the path; waitForFinished also fails when the program
        // cannot start.
        QVERIFY2(objcopy.waitForFinished(10000), "objcopy (binutils) is needed");
        QCOMPARE(objcopy.exitCode(), 0);
        QFile hex(hexPath);
        QVERIFY(hex.open(QIODevice::ReadOnly));
        const QByteArray text = hex.readAll();
        QCOMPARE(FirmwareImage::checkRecords(text), QString());

        // the first 16-byte record (words 0 to 7) is skipped; then four words a block
        QList<QByteArray> expected;
        // Expected blocks start at byte 16 and step by 8 bytes, that is 4 words: offset 16 gives
        // word 8, written 08 00. The 184 bytes from 16 on fill 23 blocks, the last at offset 192,
        // and leftJustified would pad a short tail with FF. No end block is expected after them.
        for (int offset = 16; offset < binary.size(); offset += 8) {
            const int word = offset / 2;
            QByteArray block;
            block.append(char(word & 0xff)).append(char(word >> 8));
            block.append(binary.mid(offset, 8).leftJustified(8, '\xff'));
            expected.append(block);
        }
        QCOMPARE(FirmwareImage::HexToBlocks(text), expected);
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("problem");
        const QByteArray edge = fixture(QStringLiteral("edge.hex"));
        // checkFile reports the first problem it finds. It names the record's line in the file
        // and, for a checksum, the value found and the one it should be.
        QTest::newRow("checksum") << "/tmp/damaged.hex" << fixture(QStringLiteral("damaged.hex"))
                                  << "record at line 5: checksum is 00, should be 52";
        QTest::newRow("lower case")
            << "/tmp/lowercase.hex" << fixture(QStringLiteral("lowercase.hex"))
            << "record at line 4: character 0x61 is not an upper-case hexadecimal digit";
        QTest::newRow("no program words")
            << "/tmp/noprogram.hex" << fixture(QStringLiteral("noprogram.hex"))
            << "the file holds no program words for the board";
        QTest::newRow("cut short") << "/tmp/cut.hex" << QByteArray(":04002000A1A2")
                                   << "record at line 1: the record is cut short";
        // The name must end in .HEX in any case. A path of fewer than 8 characters is refused even
        // when it ends in .hex.
        QTest::newRow("extension hx")
            << "/tmp/firmware.hx" << edge << "the file name must end in .HEX";
        QTest::newRow("path under 8") << "/a.hex" << edge << "the file name must end in .HEX";
    }
    void refusedFiles()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, text);
        QFETCH(QString, problem);
        QCOMPARE(FirmwareImage::checkFile(path, text), problem);
    }

    void listing()
    {
        // Each block gets a line numbered in four digits from 0001, with its bytes in upper-case
        // hex, and a last line counts the blocks.
        const QStringList lines = FirmwareImage::listing(EdgeBlocks);
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QStringLiteral("0001: 04 00 00 01 02 03 04 05 06 07"));
        QCOMPARE(lines[7], QStringLiteral("0008: 55 FF FF FF FF FF FF FF FF FF"));
        QCOMPARE(lines[8], QStringLiteral("blocks: 8"));
    }

    void checkHexProgram()
    {
        QProcess parvel;
        parvel.start(QStringLiteral(PARVEL_EXE), {QStringLiteral("--check-hex"),
                                                  QStringLiteral(PARVEL_HEX_FIXTURES "/edge.hex")});
        QVERIFY(parvel.waitForFinished(20000));
        QCOMPARE(parvel.exitCode(), 0);
        const QStringList lines =
            QString::fromLatin1(parvel.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Given a good file, the program prints the same listing on standard output and exits with
        // 0.
        QCOMPARE(lines, FirmwareImage::listing(EdgeBlocks));

        parvel.start(
            QStringLiteral(PARVEL_EXE),
            {QStringLiteral("--check-hex"), QStringLiteral(PARVEL_HEX_FIXTURES "/damaged.hex")});
        QVERIFY(parvel.waitForFinished(20000));
        // A refused file exits with 1 and prints nothing on standard output. It writes "Error
        // file: " followed by the checkFile problem on standard error.
        QCOMPARE(parvel.exitCode(), 1);
        QCOMPARE(parvel.readAllStandardOutput(), QByteArray());
        const QString error = QString::fromLatin1(parvel.readAllStandardError());
        QVERIFY2(error.startsWith(QStringLiteral("Error file: ")) &&
                     error.contains(QStringLiteral("checksum is 00, should be 52")),
                 qPrintable(error));
    }
};

QTEST_MAIN(TestHexToBlocks)
#include "tst_hextoblocks.moc"
