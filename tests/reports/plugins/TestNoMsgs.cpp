// A plug-in without GetConstMsgs and without GetSqlWithParams: its name and description
// numbers are registered by nobody, and running it gives an empty result page.

#include "ReportPluginInterface.h"

extern "C" {

MOVEXA_REPORT_EXPORT void GetDescription(std::int32_t* nameMsg, std::int32_t* descMsg)
{
    *nameMsg = 19201;
    *descMsg = 19202;
}

MOVEXA_REPORT_EXPORT std::int32_t GetVisibleControls(const char** controlsText)
{
    *controlsText = "PnlHours=Visible\r\nLblHours.Caption=Hodiny\r\nCmBHours.Text=72\r\n";
    return 0;
}

} // extern "C"
