#pragma once

#include <QString>

// The old reversible password text: SHA-1 of the key text keys RC4, the cipher bytes are
// Base64. Kept to read passwords stored by earlier versions.
QString EncryptPassword(const QString& keyText, const QString& plainText);

// New passwords: salted PBKDF2-HMAC-SHA256, "$p2$" + salt + "$" + key in Base64, at most
// 50 characters so that it fits Users.UserPsw.
QString HashPassword(const QString& plainText);

bool IsPasswordHash(const QString& stored);

// True when plainText matches the stored text in either form; *needsRehash is set when the
// stored text is the old form and should be replaced by HashPassword().
bool VerifyPassword(const QString& stored, const QString& plainText, const QString& keyText,
                    bool* needsRehash = nullptr);
