#pragma once

// Qt's own texts (standard buttons, file and colour dialogs) in the display language
// (InterLngs.IdLanguage), from the translations Debian ships with Qt (qt6-translations-l10n).
// Replaces the ones loaded before; a language Qt has no texts for leaves Qt's English. Returns
// whether a translation was loaded.
bool LoadQtTranslations(int languageId);
