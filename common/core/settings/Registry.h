#pragma once

#include <QString>

// The program's few machine-wide values (IdLanguage) on QSettings, organisation "Tervolt",
// application "Movexa". The key path only appears in the warning texts: every program of the
// suite shares this one store.
QString ReadRegistryString(const QString& keyPath, const QString& valueName, bool quiet,
                           QString* warning = nullptr);
bool WriteRegistryString(const QString& keyPath, const QString& valueName, const QString& value,
                         bool quiet, QString* warning = nullptr);
