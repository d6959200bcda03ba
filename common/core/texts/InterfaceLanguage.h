#pragma once

#include <QString>

// The display languages of InterLngs as the programs name and localise them. IdLanguage 0 is
// the base language, whose texts are Czech; the other numbers are Windows language ids.
namespace InterfaceLanguage {

// The locale name ("cs", "en", "de" …) of a display language; empty for a number not known.
QString localeName(int languageId);

// A language's name in its own words ("Čeština (základní)", "English", "Deutsch"); a number not
// known keeps the name stored for it.
QString displayName(int languageId, const QString& storedName);

} // namespace InterfaceLanguage
