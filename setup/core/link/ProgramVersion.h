#pragma once

#include <QString>

// The program's version as the main window's caption shows it.
namespace ProgramVersion {

// "1.3.0.4" gives "1.03.00.04" (four parts, "%d.%02d.%02d.%02d"; missing parts are 0).
// Empty text for an empty version or one that is not up to four numbers of 0 to 65535.
QString format(const QString& dotted);

// The version compiled into the program, formatted.
QString GetVersion();

// "Parvel  - V " and the version.
QString caption();

} // namespace ProgramVersion
