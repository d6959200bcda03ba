#pragma once

#include <QString>

// Where a program finds what comes with it, relative to its own folder, so that the same
// binaries run from the build tree and installed. An installed program lies in <prefix>/bin:
// its shared files in <prefix>/share/movexa, its plug-ins and helper programs in
// <prefix>/lib/<multiarch>/movexa. In the build tree each program's companions lie in its own folder.
namespace ProgramLayout {

// The program runs from an installed tree (its folder is a "bin" folder).
bool installed();

// The report plug-ins and helper programs: <prefix>/lib/<multiarch>/movexa, or the program's
// folder.
QString privateLibraryFolder();

// A helper program: beside the program in the build tree, else in the private library folder.
QString helperProgram(const QString& name);

// The shared files: <prefix>/share/movexa, or the program's folder.
QString sharedDataFolder();

// The data folder when none is named: the program folder in the build tree; for an installed
// program the user's own (~/.local/share/Movexa), never beside the installed files.
QString defaultDataFolder();

} // namespace ProgramLayout
