#include "QtTranslations.h"

#include "InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

bool LoadQtTranslations(int languageId)
{
    // Owned by the application object: gone with it.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QString locale = InterfaceLanguage::localeName(languageId);
    if (locale.isEmpty() || !QCoreApplication::instance())
        return false;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qt_<lang>" names the catalogues of every Qt module (qtbase, qtmultimedia …).
    if (!translator->load(QStringLiteral("qt_") + locale,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
