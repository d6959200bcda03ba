#include "PluginDirectory.h"

#include <QDir>
#include <QDirIterator>

QStringList FindReportPlugins(const QString& folder)
{
    QStringList paths;
    // Without QDir::CaseSensitive the name filter ignores letter case: "mxrErrors.SO" is found.
    QDirIterator found(folder, {QStringLiteral("MXR*.so")},
                       QDir::Files | QDir::Hidden | QDir::System);
    while (found.hasNext())
        paths << found.next();
    return paths;
}
