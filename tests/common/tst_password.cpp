#include "Password.h"
#include "SecuritySettings.h"

#include <QPasswordDigestor>
#include <QSettings>
#include <QtTest>

namespace {
// The count of new hashes, in this test's own settings.
void setIterations(const QVariant& iterations)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tervolt"),
                       QStringLiteral("Movexa"));
    if (iterations.isValid())
        settings.setValue(QStringLiteral("Security/PasswordIterations"), iterations);
    else
        settings.remove(QStringLiteral("Security/PasswordIterations"));
}
} // namespace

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

    // The count goes with each hash: raising it keeps every stored hash working and asks for
    // each to be made anew at its next log-in.
    void iterationsAreStoredWithTheHash()
    {
        const QString password = QStringLiteral("Heslo-1234");
        setIterations(1200);
        const QString weaker = HashPassword(password);
        QVERIFY(weaker.startsWith(QStringLiteral("$p2$1200$")));
        setIterations(1500);
        bool needsRehash = false;
        QVERIFY(VerifyPassword(weaker, password, {}, &needsRehash));
        QVERIFY(needsRehash);
        QVERIFY(!VerifyPassword(weaker, password + u'x', {}, &needsRehash));
        const QString stronger = HashPassword(password);
        QVERIFY(stronger.startsWith(QStringLiteral("$p2$1500$")));
        QVERIFY(VerifyPassword(stronger, password, {}, &needsRehash));
        QVERIFY(!needsRehash);

        // As first stored: no count in the text, 20,000 iterations.
        const QByteArray salt("saltsaltx");
        const QString unmarked =
            QStringLiteral("$p2$") + QString::fromLatin1(salt.toBase64()) + u'$' +
            QString::fromLatin1(QPasswordDigestor::deriveKeyPbkdf2(
                                    QCryptographicHash::Sha256, password.toUtf8(), salt, 20000, 18)
                                    .toBase64());
        QVERIFY(VerifyPassword(unmarked, password, {}, &needsRehash));
        QVERIFY(needsRehash);
        QVERIFY(!VerifyPassword(unmarked, QStringLiteral("heslo-1234"), {}));

        // Without a setting of their own, programs hash with at least 600,000 iterations; the
        // longest count the column takes still fits.
        setIterations({});
        QVERIFY(PasswordIterations() >= 600000);
        setIterations(99999999);
        QCOMPARE(PasswordIterations(), 99999999);
        setIterations(1000);
        QVERIFY(QString(QStringLiteral("$p2$99999999$") + weaker.section(u'$', 3, -1)).size() <=
                50);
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
