#include "Password.h"

#include "CodePage.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <array>

namespace {

constexpr int pbkdf2Iterations = 20000;
constexpr int saltBytes = 9;  // 12 Base64 characters
constexpr int keyBytes = 18;  // 24 Base64 characters
const QLatin1String hashPrefix("$p2$");

QByteArray rc4(const QByteArray& key, const QByteArray& data)
{
    std::array<unsigned char, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(state[i], state[j]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        out[n] = char(data[n] ^ state[(state[i] + state[j]) & 0xFF]);
    }
    state.fill(0); // wipe the cipher state
    return out;
}

QByteArray derive(const QString& plainText, const QByteArray& salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plainText.toUtf8(),
                                              salt, pbkdf2Iterations, keyBytes);
}

} // namespace

QString EncryptPassword(const QString& keyText, const QString& plainText)
{
    // The old texts were made from the 8-bit bytes of code page 1250.
    const QByteArray digest =
        QCryptographicHash::hash(CodePage::toCp1250(keyText), QCryptographicHash::Sha1);
    return QString::fromLatin1(rc4(digest, CodePage::toCp1250(plainText)).toBase64());
}

QString HashPassword(const QString& plainText)
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return hashPrefix + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derive(plainText, salt).toBase64());
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(hashPrefix);
}

bool VerifyPassword(const QString& stored, const QString& plainText, const QString& keyText,
                    bool* needsRehash)
{
    if (needsRehash)
        *needsRehash = false;
    if (IsPasswordHash(stored)) {
        const QStringList parts = stored.mid(hashPrefix.size()).split(QLatin1Char('$'));
        if (parts.size() != 2)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts[0].toLatin1());
        const QByteArray expected = QByteArray::fromBase64(parts[1].toLatin1());
        const QByteArray actual = derive(plainText, salt);
        // Compare in constant time.
        if (actual.size() != expected.size())
            return false;
        unsigned char diff = 0;
        for (qsizetype i = 0; i < actual.size(); ++i)
            diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
        return diff == 0;
    }
    const bool matches = !stored.isEmpty() && EncryptPassword(keyText, plainText) == stored;
    if (matches && needsRehash)
        *needsRehash = true;
    return matches;
}
