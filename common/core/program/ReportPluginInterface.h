#pragma once

// The contract between the reports viewer MovexaReports and a report plug-in.
//
// A plug-in is a shared library named MXR<Name>.so in the viewer's folder (the mask is compared
// without regard to letter case). The viewer loads it by full path for each use (listing,
// preparing the parameter page, running) and unloads it right after, so a plug-in keeps no
// state between calls. Every export is optional; the viewer skips what a missing one would give.
//
// Texts: every text that crosses is a zero-terminated 8-bit text in this platform's code page,
// UTF-8. Lines end with CR LF (a lone CR or LF is accepted too). A text returned by the plug-in
// belongs to it and stays valid until the next call into the same plug-in or its unloading; the
// viewer copies it at once. The message table stays valid while the library is loaded.
//
// Errors: no C++ exception may leave an export. GetSqlWithParams reports a failure by returning
// a non-zero value with *sqlText pointing to the error message; the viewer shows that message and
// ends the run.

#include "MsgInfo.h"

#include <cstdint>

#if defined(_WIN32)
#define MOVEXA_REPORT_EXPORT __declspec(dllexport)
#else
#define MOVEXA_REPORT_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// The plug-in's message table: the first number is the report's name, the second its
// description, the rest the captions its visible-controls text refers to.
using GetConstMsgsFunction = void (*)(const TMsgInfo** msgs, std::int32_t* count);

// The numbers of the name and the description message.
using GetDescriptionFunction = void (*)(std::int32_t* nameMsg, std::int32_t* descMsg);

// The visible-controls text of the parameter page. The result is ignored by the viewer.
using GetVisibleControlsFunction = std::int32_t (*)(const char** controlsText);

// The report's SQL for the parameter text ("Name=Value" lines). 0 on success; non-zero on
// failure, with *sqlText holding the error message.
using GetSqlWithParamsFunction = std::int32_t (*)(const char* paramsText, const char** sqlText);

// Optional, newer than the four above: which columns of the result are dates. For the same
// parameter text as GetSqlWithParams, *columnsText names the result's date columns, one field
// name a line (letter case ignored); their values are day numbers (days since 30 December 1899,
// the time of day as the fraction). Every other column is shown and exported as what it holds,
// so a duration, a count or a share stays a number. An empty text: no column is a date. 0 on
// success; on a non-zero result the viewer keeps the old rule below.
// A plug-in without this export keeps its old behaviour: every floating-point value of its
// result is taken for a date (the first reports have no other floating-point columns).
using GetDateColumnsFunction = std::int32_t (*)(const char* paramsText, const char** columnsText);

} // extern "C"

// Names under which the viewer looks the exports up.
namespace ReportPluginExports {
constexpr const char* GetConstMsgs = "GetConstMsgs";
constexpr const char* GetDescription = "GetDescription";
constexpr const char* GetVisibleControls = "GetVisibleControls";
constexpr const char* GetSqlWithParams = "GetSqlWithParams";
constexpr const char* GetDateColumns = "GetDateColumns";
} // namespace ReportPluginExports
