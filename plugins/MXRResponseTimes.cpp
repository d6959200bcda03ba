// MXRResponseTimes: how fast the emergency calls of a period were taken and their passengers
// freed, per month, or the calls over the limits.

#include "ReportPluginInterface.h"
#include "ResponseTimesReport.h"

#include <QDateTime>

#include <iterator>
#include <string>

namespace {
// GetDescription hands out 14001 and 14002 as the name and description. The later entries label
// the period, the client, both limits and the output choice.
const TMsgInfo messages[] = {
    {14001, "Doby zásahu"},
    {14002, "Měsíční doby od tísňového volání do převzetí, vyslání technika a vyproštění; "
            "volání nad limity"},
    {14003, "Od:"},
    {14004, "Do:"},
    {14005, "Vybraný klient"},
    {14006, "Limit převzetí (s):"},
    {14007, "Limit vyproštění (min):"},
    {14008, "Výstup"},
};

// This holds the last text handed out. Each call to keep overwrites it, so a returned pointer
// stays valid only until the next export that returns text.
std::string returned;

const char* keep(const QString& text)
{
    returned = text.toStdString();
    return returned.c_str();
}
} // namespace

extern "C" {

// The caller gets the table itself, and its count comes from std::size, so it stays in step with
// the entries.
MOVEXA_REPORT_EXPORT void GetConstMsgs(const TMsgInfo** msgs, std::int32_t* count)
{
    *msgs = messages;
    *count = std::int32_t(std::size(messages));
}

MOVEXA_REPORT_EXPORT void GetDescription(std::int32_t* nameMsg, std::int32_t* descMsg)
{
    *nameMsg = 14001;
    *descMsg = 14002;
}

// The controls are built for the current date and time, so two calls can describe different
// default values.
MOVEXA_REPORT_EXPORT std::int32_t GetVisibleControls(const char** controlsText)
{
    *controlsText = keep(ResponseTimesReport::visibleControls(QDateTime::currentDateTime()));
    return 0;
}

// A null parameter text is read as empty. On success it returns 0 with the SQL. Any exception
// returns 1 and puts the error text, or a fixed message, in place of the SQL.
MOVEXA_REPORT_EXPORT std::int32_t GetSqlWithParams(const char* paramsText, const char** sqlText)
{
    try {
        *sqlText = keep(ResponseTimesReport::sql(QString::fromUtf8(paramsText ? paramsText : "")));
        return 0;
    } catch (const std::exception& error) {
        *sqlText = keep(QString::fromUtf8(error.what()));
    } catch (...) {
        *sqlText = keep(QStringLiteral("Chyba sestavy."));
    }
    return 1;
}

// On any failure the caller gets an empty text and 1, with no error message.
MOVEXA_REPORT_EXPORT std::int32_t GetDateColumns(const char* paramsText, const char** columnsText)
{
    try {
        *columnsText =
            keep(ResponseTimesReport::dateColumns(QString::fromUtf8(paramsText ? paramsText : "")));
        return 0;
    } catch (...) {
        *columnsText = keep(QString());
    }
    return 1;
}

} // extern "C"
