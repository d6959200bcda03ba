/*
 * Maps the suite's language numbers to locale names and builds a language's name in its own words
 * through QLocale, falling back to the stored name.
 */
#include "InterfaceLanguage.h"

#include <QLocale>

namespace InterfaceLanguage {

QString localeName(int languageId)
{
    switch (languageId) {
    case 0:
    // The base language 0 and 1029 share the Czech locale.
    case 1029:
        return QStringLiteral("cs");
    case 1033:
        return QStringLiteral("en");
    case 1031:
        return QStringLiteral("de");
    case 1050:
        return QStringLiteral("hr");
    case 1038:
        return QStringLiteral("hu");
    case 1045:
        return QStringLiteral("pl");
    case 1051:
        return QStringLiteral("sk");
    case 1060:
        return QStringLiteral("sl");
    default:
        return {};
    }
}

QString displayName(int languageId, const QString& storedName)
{
    const QString locale = localeName(languageId);
    if (locale.isEmpty())
        return storedName;
    QString name = QLocale(locale).nativeLanguageName();
    // An empty name from QLocale also keeps the stored name, and it guards the first-letter access
    // below.
    if (name.isEmpty())
        return storedName;
    // Only the first character is raised to upper case; the rest stay as QLocale gives them.
    name[0] = name[0].toUpper();
    // The base language's texts are Czech, yet it is not the language 1029 a translator makes.
    return languageId == 0 ? name + QStringLiteral(" (základní)") : name;
}

} // namespace InterfaceLanguage
