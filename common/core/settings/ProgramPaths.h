#pragma once

#include <QString>
#include <QStringList>

// Where a program keeps its data files (database, Events.txt, grid layouts, HALV.ini…).
// The program folder by default (~/.local/share/Movexa for an installed program, see
// ProgramLayout); MOVEXA_HOME or --home DIR name another folder, and
// --database / MOVEXA_DATABASE name the database alone (a file path or a postgresql:// URL).
// All programs resolve these the same way. The data folder is private (see PrivateFiles):
// init makes it so, and the process creates its files private from then on.
namespace ProgramPaths {

void init(const QStringList& arguments);
// What init found open to others and made private (the folder, files in it); empty when
// nothing was.
QStringList tightenedAtStart();

QString home();
QString filePath(const QString& fileName); // a file in the data folder
QString databaseLocation();                // file path or URL

} // namespace ProgramPaths
