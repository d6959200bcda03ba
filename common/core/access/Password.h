#pragma once

#include <QString>

// The old reversible password text: SHA-1 of the key text keys RC4, the cipher bytes are
// Base64. Kept to read passwords stored by earlier versions.
QString EncryptPassword(const QString& keyText, const QString& plainText);

// New passwords: salted PBKDF2-HMAC-SHA256, "$p2$" + iterations + "$" + salt + "$" + key in
// Base64, at most 50 characters so that it fits Users.UserPsw. Hashes stored without the count
// were made with 20,000 iterations.
QString HashPassword(const QString& plainText);

// The iterations of new hashes: the setting Security/PasswordIterations (default 600,000).
int PasswordIterations();

// Takes the time of one check of the password against a hash of today's count, for a log-in
// name that does not exist: a failure then tells nothing of which names do.
void SpendPasswordCheck(const QString& plainText);

// The hash rounds this process has run: the work a check costs, which unlike its time does not
// depend on the machine's load.
qint64 PasswordRoundsRun();

bool IsPasswordHash(const QString& stored);

// True when plainText matches the stored text in either form; *needsRehash is set when the
// stored text is the old form, or a hash of fewer iterations than PasswordIterations(), and
// should be replaced by HashPassword().
bool VerifyPassword(const QString& stored, const QString& plainText, const QString& keyText,
                    bool* needsRehash = nullptr);
