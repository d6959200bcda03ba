/*
 * Reads and writes single string values in the suite's per-user native settings store, opening it
 * anew on each call. A warning text is filled in only when quiet is clear and a warning pointer is
 * given.
 */
#include "Registry.h"

#include <QSettings>

// A core class shows no boxes: with the quiet flag clear the warning text is handed back for
// the window to show.
QString ReadRegistryString(const QString& keyPath, const QString& valueName, bool quiet,
                           QString* warning)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tervolt"),
                       QStringLiteral("Movexa"));
    if (settings.status() != QSettings::NoError) {
        if (!quiet && warning)
            *warning = QStringLiteral("Nelze oevřít registr: ") + keyPath;
        return {};
    }
    // An absent value gives an invalid variant and so an empty string without a warning; only a
    // value that is present but cannot become text is reported.
    const QVariant value = settings.value(valueName);
    if (value.isValid() && !value.canConvert<QString>()) {
        if (!quiet && warning)
            *warning = QStringLiteral("Nelze načíst z registru hodnotu: ") + valueName;
        return {};
    }
    return value.toString();
}

bool WriteRegistryString(const QString& keyPath, const QString& valueName, const QString& value,
                         bool quiet, QString* warning)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tervolt"),
                       QStringLiteral("Movexa"));
    settings.setValue(valueName, value);
    // The status is checked after sync, so a failure to write the store reaches the caller as
    // false.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        if (!quiet && warning)
            *warning = QStringLiteral("Nelze uložit do registru hodnotu: ") + valueName;
        return false;
    }
    Q_UNUSED(keyPath);
    return true;
}
