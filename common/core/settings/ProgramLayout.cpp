/*
 * Finds the program's companion folders from the folder of the running executable. A program whose
 * folder is named "bin" counts as installed, and its other folders are taken relative to that
 * folder's parent; otherwise everything lies in the program folder itself.
 */
#include "ProgramLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ProgramLayout {
namespace {

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString underPrefix(const char* relative)
{
    // For a program in /usr/bin and a relative path r this gives cleanPath("/usr/bin/../r"), that
    // is /usr/r.
    return QDir::cleanPath(programFolder() + QStringLiteral("/../") + QLatin1String(relative));
}

} // namespace

bool installed()
{
    return QFileInfo(programFolder()).fileName() == QLatin1String("bin");
}

QString privateLibraryFolder()
{
    return installed() ? underPrefix(MOVEXA_INSTALL_PRIVATE_DIR) : programFolder();
}

QString helperProgram(const QString& name)
{
    const QString beside = QDir(programFolder()).filePath(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    // When nothing executable lies beside the program, this path is returned whether or not the
    // file exists there.
    return QDir(privateLibraryFolder()).filePath(name);
}

QString sharedDataFolder()
{
    return installed() ? underPrefix(MOVEXA_INSTALL_DATA_DIR) : programFolder();
}

QString defaultDataFolder()
{
    if (!installed())
        return programFolder();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Movexa"));
}

} // namespace ProgramLayout
