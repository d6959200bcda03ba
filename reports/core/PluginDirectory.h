#pragma once

#include <QString>
#include <QStringList>

// The report plug-ins of a folder: full paths of the entries whose name matches "MXR*.so"
// without regard to letter case, hidden entries included, in the order the file system gives.
QStringList FindReportPlugins(const QString& folder);
