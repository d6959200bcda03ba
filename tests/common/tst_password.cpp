#include "Password.h"

#include <QtTest>

class TestPassword : public QObject
{
    Q_OBJECT

private slots:
    // Expected texts come from an independent RC4 (checked against the published vectors
    // Key/Plaintext, Wiki/pedia, Secret/Attack at dawn) keyed with SHA-1 of the key text.
    void encryptPassword_data()
    {
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<QString>("plainText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << "LiftGlobal-Key12345"
                               << "heslo123"
                               << "ody61xvM4iE=";
        // Earlier versions enciphered the bytes of code page 1250.
        QTest::newRow("czech") << "Movexa"
                               << "Příliš žluťoučký kůň"
                               << "9iuNM318U6R5JbUXYmm9/4UFf1w=";
        QTest::newRow("czech key") << "klíč"
                                   << "Heslo-řž"
                                   << "DKXS/wWmDiU=";
        QTest::newRow("empty") << "k"
                               << ""
                               << "";
    }
    void encryptPassword()
    {
        QFETCH(QString, keyText);
        QFETCH(QString, plainText);
        QFETCH(QString, expected);
        QCOMPARE(EncryptPassword(keyText, plainText), expected);
        // A fresh cipher every call: the same input gives the same text.
        QCOMPARE(EncryptPassword(keyText, plainText), expected);
    }

    void cipherDecodesWithItsKeystream()
    {
        const QString key = QStringLiteral("LiftGlobal-Key12345");
        const QByteArray plain("heslo123");
        // Enciphering zero bytes yields the keystream itself.
        const QByteArray keystream = QByteArray::fromBase64(
            EncryptPassword(key, QString(plain.size(), QChar(0))).toLatin1());
        const QByteArray cipher =
            QByteArray::fromBase64(EncryptPassword(key, QString::fromLatin1(plain)).toLatin1());
        QCOMPARE(cipher.size(), plain.size());
        QByteArray decoded(cipher.size(), '\0');
        for (qsizetype i = 0; i < cipher.size(); ++i)
            decoded[i] = char(cipher[i] ^ keystream[i]);
        QCOMPARE(decoded, plain);
        QVERIFY(EncryptPassword(QStringLiteral("other key"), QString::fromLatin1(plain)) !=
                EncryptPassword(key, QString::fromLatin1(plain)));
    }

    void hashFitsTheColumnAndVerifies()
    {
        const QString first = HashPassword(QStringLiteral("Tajné heslo 15z"));
        const QString second = HashPassword(QStringLiteral("Tajné heslo 15z"));
        QVERIFY(first.size() <= 50);
        QVERIFY(IsPasswordHash(first));
        QVERIFY(first != second); // salted
        bool needsRehash = true;
        QVERIFY(VerifyPassword(first, QStringLiteral("Tajné heslo 15z"), QString(), &needsRehash));
        QVERIFY(!needsRehash);
        QVERIFY(VerifyPassword(second, QStringLiteral("Tajné heslo 15z"), QString()));
        QVERIFY(!VerifyPassword(first, QStringLiteral("tajné heslo 15z"), QString()));
    }

    void oldFormAcceptedAndFlagged()
    {
        const QString key = QStringLiteral("LiftGlobal-Key12345");
        const QString stored = EncryptPassword(key, QStringLiteral("heslo123"));
        QVERIFY(!IsPasswordHash(stored));
        bool needsRehash = false;
        QVERIFY(VerifyPassword(stored, QStringLiteral("heslo123"), key, &needsRehash));
        QVERIFY(needsRehash);
        QVERIFY(!VerifyPassword(stored, QStringLiteral("heslo124"), key, &needsRehash));
        QVERIFY(!needsRehash);
        QVERIFY(!VerifyPassword(stored, QStringLiteral("heslo123"), QStringLiteral("jiný klíč")));
    }

    void malformedOrEmptyStoredTextNeverMatches_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("plainText");
        QTest::newRow("empty stored, empty password") << ""
                                                      << "";
        QTest::newRow("hash without key part") << "$p2$abcdefghijkl"
                                               << "x";
        QTest::newRow("hash with extra part") << "$p2$a$b$c"
                                              << "x";
        QTest::newRow("hash with empty key") << "$p2$abcdefghijkl$"
                                             << "";
    }
    void malformedOrEmptyStoredTextNeverMatches()
    {
        QFETCH(QString, stored);
        QFETCH(QString, plainText);
        QVERIFY(!VerifyPassword(stored, plainText, QStringLiteral("k")));
    }
};

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
