/*
 * Resolves the data folder and the database location once per process and keeps them in file-level
 * globals. home and databaseLocation call init with no arguments when it has not run, so
 * command-line options count only when init ran first with them. Each value comes from the option,
 * then the environment variable, then the default.
 */
#include "ProgramPaths.h"

#include "PrivateFiles.h"
#include "ProgramLayout.h"

#include <QCoreApplication>
#include <QDir>

namespace ProgramPaths {
namespace {
QString homeFolder;
QString database;
QStringList tightened;

QString argumentValue(const QStringList& arguments, const QString& option)
{
    // Both "--home DIR" and "--home=DIR" are accepted and the first match wins; an option with
    // nothing after it is passed over and the search goes on.
    const QString prefix = option + QLatin1Char('=');
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == option && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(prefix))
            return arguments[i].mid(prefix.size());
    }
    return {};
}
} // namespace

void init(const QStringList& arguments)
{
    homeFolder = argumentValue(arguments, QStringLiteral("--home"));
    if (homeFolder.isEmpty())
        homeFolder = qEnvironmentVariable("MOVEXA_HOME");
    if (homeFolder.isEmpty())
        homeFolder = ProgramLayout::defaultDataFolder();
    homeFolder = QDir(homeFolder).absolutePath();
    // The data folder and everything written to it are the user's alone.
    PrivateFiles::RestrictNewFiles();
    // The umask is narrowed before the folder is tightened, so a folder that the tightening
    // creates is already private. The narrower data-files-only tightening is used only when the
    // data folder is the program's own folder.
    tightened = PrivateFiles::TightenFolder(
        homeFolder, homeFolder == QDir(QCoreApplication::applicationDirPath()).absolutePath());

    database = argumentValue(arguments, QStringLiteral("--database"));
    if (database.isEmpty())
        database = qEnvironmentVariable("MOVEXA_DATABASE");
    // With "--home /data" and nothing else, the database is /data/Movexa.db; home is set by now,
    // so filePath does not call init again.
    if (database.isEmpty())
        database = filePath(QStringLiteral("Movexa.db"));
}

QString home()
{
    if (homeFolder.isEmpty())
        init({});
    return homeFolder;
}

QString filePath(const QString& fileName)
{
    return QDir(home()).filePath(fileName);
}

QStringList tightenedAtStart()
{
    return tightened;
}

QString databaseLocation()
{
    if (database.isEmpty())
        init({});
    return database;
}

} // namespace ProgramPaths
