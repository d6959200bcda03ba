/*
 * Checks CodePage's conversions against fixed byte strings, running each row both ways wherever
 * the text survives the round trip.
 */
#include "CodePage.h"

#include <QtTest>

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void toCp1250_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "Movexa 1" << QByteArray("Movexa 1");
        QTest::newRow("czech") << "řžůčŘŽ" << QByteArray("\xF8\x9E\xF9\xE8\xD8\x8E");
        QTest::newRow("euro") << "€" << QByteArray("\x80");
        QTest::newRow("outside the code page") << "a中b" << QByteArray("a?b");
        QTest::newRow("empty") << "" << QByteArray();
    }
    void toCp1250()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CodePage::toCp1250(text), bytes);
        // The row with a character outside the code page is checked one way only: its bytes hold
        // "?" in that character's place, so decoding cannot give the text back.
        if (!text.contains(QChar(0x4E2D)))
            QCOMPARE(CodePage::fromCp1250(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
