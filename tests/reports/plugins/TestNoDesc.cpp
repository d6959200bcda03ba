// A plug-in without GetDescription: never listed, though its messages are registered.

#include "ReportPluginInterface.h"

namespace {
const TMsgInfo messages[] = {{19301, "Skrytý přehled"}};
}

extern "C" {

MOVEXA_REPORT_EXPORT void GetConstMsgs(const TMsgInfo** msgs, std::int32_t* count)
{
    *msgs = messages;
    *count = 1;
}

MOVEXA_REPORT_EXPORT std::int32_t GetVisibleControls(const char** controlsText)
{
    *controlsText = "PnlHours=Visible\r\n";
    return 0;
}

} // extern "C"
