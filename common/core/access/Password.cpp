#include "Password.h"

#include "CodePage.h"
#include "ConstantTime.h"
#include "SecuritySettings.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>

namespace {

// Hashes stored before the count was part of the text.
constexpr int unmarkedIterations = 20000;
// A stored count above this is not taken: a changed row must not tie the log-in up for hours.
constexpr int maxIterations = 99999999;
constexpr int saltBytes = 9; // 12 Base64 characters
constexpr int keyBytes = 18; // 24 Base64 characters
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

std::atomic<qint64> roundsRun{0};

QByteArray derive(const QString& plainText, const QByteArray& salt, int iterations)
{
    roundsRun += iterations;
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plainText.toUtf8(), salt,
                                              iterations, keyBytes);
}

struct StoredHash
{
    bool marked = false; // the count is in the text
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// "$p2$" + count + "$" + salt + "$" + key, or without the count as first stored.
std::optional<StoredHash> parseHash(const QString& stored)
{
    const QStringList parts = stored.mid(hashPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    StoredHash hash;
    hash.iterations = unmarkedIterations;
    hash.marked = parts.size() == 3;
    if (hash.marked) {
        bool ok = false;
        hash.iterations = parts[0].toInt(&ok);
        if (!ok || hash.iterations < 1 || hash.iterations > maxIterations)
            return std::nullopt;
    }
    hash.salt = QByteArray::fromBase64(parts[parts.size() - 2].toLatin1());
    hash.key = QByteArray::fromBase64(parts[parts.size() - 1].toLatin1());
    return hash;
}

} // namespace

QString EncryptPassword(const QString& keyText, const QString& plainText)
{
    // The old texts were made from the 8-bit bytes of code page 1250.
    const QByteArray digest =
        QCryptographicHash::hash(CodePage::toCp1250(keyText), QCryptographicHash::Sha1);
    return QString::fromLatin1(rc4(digest, CodePage::toCp1250(plainText)).toBase64());
}

int PasswordIterations()
{
    return std::clamp(SecuritySettings::passwordIterations(), 1, maxIterations);
}

QString HashPassword(const QString& plainText)
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const int iterations = PasswordIterations();
    return hashPrefix + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derive(plainText, salt, iterations).toBase64());
}

void SpendPasswordCheck(const QString& plainText)
{
    static const QByteArray salt(saltBytes, 'x');
    derive(plainText, salt, PasswordIterations());
}

qint64 PasswordRoundsRun()
{
    return roundsRun;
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
        const std::optional<StoredHash> hash = parseHash(stored);
        if (!hash) {
            // A damaged text costs what a check does, like any other failure.
            SpendPasswordCheck(plainText);
            return false;
        }
        const bool matches =
            EqualInConstantTime(derive(plainText, hash->salt, hash->iterations), hash->key);
        // A hash of fewer rounds than now asked for is made anew at this log-in.
        if (matches && needsRehash)
            *needsRehash = !hash->marked || hash->iterations < PasswordIterations();
        return matches;
    }
    const bool matches = !stored.isEmpty() && EncryptPassword(keyText, plainText) == stored;
    if (matches && needsRehash)
        *needsRehash = true;
    return matches;
}
