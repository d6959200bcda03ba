#pragma once

#include <QString>

// Secrets that earlier versions had built in are settings (QSettings "Tervolt"/"Movexa",
// group Security) whose defaults are those built-in values.
namespace SecuritySettings {

// Key text of the old reversible password form (only read, never written anew).
QString passwordKeyText(const QString& builtIn);

// Password of the administrator row seeded into a new database.
QString administratorInitialPassword();

// PBKDF2 iterations of new password hashes (Security/PasswordIterations, default 600,000);
// tests lower it in their own settings.
int passwordIterations();

} // namespace SecuritySettings
