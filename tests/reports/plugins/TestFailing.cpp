// A plug-in without GetVisibleControls whose run fails: by default it reports an error itself;
// MXR_TEST_FAIL=sql returns a statement the database rejects, MXR_TEST_FAIL=write one that
// would change data.

#include "ReportPluginInterface.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {
const TMsgInfo messages[] = {
    {19401, "Chybující přehled"},
    {19402, "Přehled, který vždy selže"},
};
}

extern "C" {

MOVEXA_REPORT_EXPORT void GetConstMsgs(const TMsgInfo** msgs, std::int32_t* count)
{
    *msgs = messages;
    *count = std::int32_t(std::size(messages));
}

MOVEXA_REPORT_EXPORT void GetDescription(std::int32_t* nameMsg, std::int32_t* descMsg)
{
    *nameMsg = 19401;
    *descMsg = 19402;
}

MOVEXA_REPORT_EXPORT std::int32_t GetSqlWithParams(const char*, const char** sqlText)
{
    const char* mode = std::getenv("MXR_TEST_FAIL");
    if (mode && std::strcmp(mode, "sql") == 0) {
        *sqlText = "SELECT Nic FROM NeniTabulka";
        return 0;
    }
    if (mode && std::strcmp(mode, "write") == 0) {
        *sqlText = "DELETE FROM Mobily";
        return 0;
    }
    *sqlText = "Chybí parametr DateTime01";
    return 1;
}

} // extern "C"
