/*
 * Reads the security settings from the per-user native settings store, opening it on each call so
 * that a changed value counts at the next call; a missing key yields the built-in default.
 */
#include "SecuritySettings.h"

#include <QSettings>

namespace SecuritySettings {
namespace {
QString value(const char* key, const QString& defaultValue)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tervolt"),
                       QStringLiteral("Movexa"));
    return settings.value(QLatin1String(key), defaultValue).toString();
}
} // namespace

QString passwordKeyText(const QString& builtIn)
{
    return value("Security/PasswordKeyText", builtIn);
}

QString administratorInitialPassword()
{
    return value("Security/AdministratorInitialPassword", QStringLiteral("movexa1"));
}

int passwordIterations()
{
    constexpr int defaultIterations = 600000;
    bool ok = false;
    const int iterations =
        value("Security/PasswordIterations", QString::number(defaultIterations)).toInt(&ok);
    // A value that is not a number, or is zero or negative, falls back: "abc" or "0" both give
    // 600000.
    return ok && iterations > 0 ? iterations : defaultIterations;
}

} // namespace SecuritySettings
