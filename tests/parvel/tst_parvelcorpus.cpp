// Replays the inputs kept from fuzzing the reply framing and the hexadecimal helpers, with the
// fuzz target's checks, and checks the helpers' stated values.

#include "HexText.h"
#include "ProgramVersion.h"
#include "ReplyFraming.h"
#include "fixture_ParvelFuzzHarness.h"

#include <QDir>
#include <QtTest>

class TestParvelCorpus : public QObject
{
    Q_OBJECT

private slots:
    void keptInputs_data()
    {
        QTest::addColumn<QString>("path");
        const QDir corpus(QStringLiteral(PARVEL_CORPUS));
        // Files are listed by name, so the row order is stable. Fewer than 5 files means the
        // corpus folder is missing or emptied, which would otherwise pass with no rows.
        const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 5);
        for (const QString& file : files)
            QTest::newRow(qPrintable(file)) << corpus.filePath(file);
    }
    void keptInputs()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The harness returns empty text when every check held, the same test the fuzz target
        // aborts on.
        QCOMPARE(RunParvelFuzzInput(file.readAll()), QString());
    }

    void hexPairToByte_data()
    {
        QTest::addColumn<QByteArray>("high");
        QTest::addColumn<QByteArray>("low");
        QTest::addColumn<int>("value");
        // Each character is read on its own, with only 0 to 9 and A to F counting and anything
        // else read as 0, then high times 16 plus low. 9A gives 9 × 16 + 10 = 154, while a0 and G1
        // lose their first digit, and an empty high counts 0.
        QTest::newRow("FF") << QByteArray("F") << QByteArray("F") << 255;
        QTest::newRow("a0 lower case counts 0") << QByteArray("a") << QByteArray("0") << 0;
        QTest::newRow("0D") << QByteArray("0") << QByteArray("D") << 13;
        QTest::newRow("9A") << QByteArray("9") << QByteArray("A") << 154;
        QTest::newRow("G1 not a digit") << QByteArray("G") << QByteArray("1") << 1;
        QTest::newRow("empty") << QByteArray() << QByteArray("7") << 7;
    }
    void hexPairToByte()
    {
        QFETCH(QByteArray, high);
        QFETCH(QByteArray, low);
        QFETCH(int, value);
        QCOMPARE(HexPairToByte(high, low), value);
    }

    void byteToHex_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("hex");
        // Only a single byte gives two upper-case hex digits; empty text and two characters both
        // give empty text.
        QTest::newRow("CR") << QByteArray("\r") << QByteArray("0D");
        QTest::newRow("zero") << QByteArray(1, '\0') << QByteArray("00");
        QTest::newRow("FF") << QByteArray("\xff") << QByteArray("FF");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("two characters") << QByteArray("AB") << QByteArray();
    }
    void byteToHex()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, hex);
        QCOMPARE(ByteToHex(text), hex);
    }

    void printable()
    {
        // CR and LF are written as \r and \n, and other non-text bytes as <XX>. The explicit size
        // 6 keeps the final zero byte.
        QCOMPARE(ReplyFraming::printable(QByteArray("OK\r\n\x7f\x00", 6)),
                 QStringLiteral("OK\\r\\n<7F><00>"));
    }

    void version_data()
    {
        QTest::addColumn<QString>("dotted");
        QTest::addColumn<QString>("shown");
        // Up to four numeric parts are shown, with missing parts as 00 and all but the first as
        // two digits: 0.1.0 gives 0.01.00.00. Empty text, a non-number or a fifth part gives empty
        // text.
        QTest::newRow("1.3.0.4") << "1.3.0.4"
                                 << "1.03.00.04";
        QTest::newRow("three parts") << "0.1.0"
                                     << "0.01.00.00";
        QTest::newRow("none") << ""
                              << "";
        QTest::newRow("not numbers") << "1.x"
                                     << "";
        QTest::newRow("five parts") << "1.2.3.4.5"
                                    << "";
    }
    void version()
    {
        QFETCH(QString, dotted);
        QFETCH(QString, shown);
        QCOMPARE(ProgramVersion::format(dotted), shown);
    }

    void caption()
    {
        // The caption is the program name, two spaces, "- V " and the formatted build version.
        QCOMPARE(ProgramVersion::caption(),
                 QStringLiteral("Parvel  - V ") +
                     ProgramVersion::format(QStringLiteral(MOVEXA_VERSION)));
    }
};

QTEST_MAIN(TestParvelCorpus)
#include "tst_parvelcorpus.moc"
