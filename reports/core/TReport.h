#pragma once

#include <QString>

// One listed report: the plug-in's library and its name and description in the display language.
struct TReport
{
    QString FileName;   // full path of the library
    QString ReportName; // also the text of the report list
    QString ReportDesc; // may hold several lines
};
