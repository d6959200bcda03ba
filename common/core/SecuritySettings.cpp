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

} // namespace SecuritySettings
