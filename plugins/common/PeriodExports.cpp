// The four exports of a period report plug-in, compiled into each of them.

#include "PeriodPlugin.h"
#include "PluginParameters.h"
#include "ReportPluginInterface.h"

#include <QDateTime>

#include <string>

namespace {
// The text handed out last; valid until the next call or the unloading.
std::string returned;

const char* keep(const QString& text)
{
    returned = text.toStdString();
    return returned.c_str();
}
} // namespace

extern "C" {

MOVEXA_REPORT_EXPORT void GetConstMsgs(const TMsgInfo** msgs, std::int32_t* count)
{
    *msgs = ThisPlugin().messages;
    *count = ThisPlugin().count;
}

MOVEXA_REPORT_EXPORT void GetDescription(std::int32_t* nameMsg, std::int32_t* descMsg)
{
    *nameMsg = ThisPlugin().messages[0].MsgNumber;
    *descMsg = ThisPlugin().messages[1].MsgNumber;
}

MOVEXA_REPORT_EXPORT std::int32_t GetVisibleControls(const char** controlsText)
{
    try {
        *controlsText = keep(ThisPlugin().report.visibleControls(QDateTime::currentDateTime()));
    } catch (...) {
        *controlsText = "";
    }
    return 0;
}

MOVEXA_REPORT_EXPORT std::int32_t GetSqlWithParams(const char* paramsText, const char** sqlText)
{
    try {
        *sqlText = keep(ThisPlugin().report.sql(QString::fromUtf8(paramsText ? paramsText : "")));
        return 0;
    } catch (const std::exception& error) {
        *sqlText = keep(QString::fromStdString(error.what()));
    } catch (...) {
        *sqlText = keep(QStringLiteral("Chyba sestavy."));
    }
    return 1;
}

} // extern "C"
