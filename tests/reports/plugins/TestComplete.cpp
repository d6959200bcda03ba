// A plug-in with all four exports: a period page like the real reports, SQL on Mobily.
// MXR_TEST_CONTROLS / MXR_TEST_SQL name files whose content replaces the visible-controls text
// or the SQL; the parameter text received is written to the file MXR_TEST_PARAMS names.

#include "ReportPluginInterface.h"
#include "TestPluginText.h"

namespace {
const TMsgInfo messages[] = {
    {19001, "Zkušební přehled výtahů"},
    {19002, "Vypíše výtahy zkušebního klienta\r\nseřazené podle čísla"},
    {19003, "Od:"},
    {19004, "Do:"},
    {19005, "Vybraný výtah"},
};
const char* defaultControls = "ChBQuery01.Caption=$#Msg$19005\r\n"
                              "ChBQuery01.Checked=False\r\n"
                              "ChBQuery01=Visible\r\n"
                              "PnlDateTime02=Visible\r\n"
                              "LblDateTime02.Caption=$#Msg$19004\r\n"
                              "DateTime02.Date=39030\r\n"
                              "PnlDateTime01=Visible\r\n"
                              "LblDateTime01.Caption=$#Msg$19003\r\n"
                              "DateTime01.Date=39000\r\n"
                              "DbGridQuery01.Sql=SELECT IdMobil, Obec, Ulice FROM Mobily ORDER BY "
                              "Obec\r\n";
} // namespace

extern "C" {

MOVEXA_REPORT_EXPORT void GetConstMsgs(const TMsgInfo** msgs, std::int32_t* count)
{
    *msgs = messages;
    *count = std::int32_t(std::size(messages));
}

MOVEXA_REPORT_EXPORT void GetDescription(std::int32_t* nameMsg, std::int32_t* descMsg)
{
    *nameMsg = 19001;
    *descMsg = 19002;
}

MOVEXA_REPORT_EXPORT std::int32_t GetVisibleControls(const char** controlsText)
{
    *controlsText = TestPluginText::keep(TestPluginText::fileOr("MXR_TEST_CONTROLS", defaultControls));
    return 0;
}

MOVEXA_REPORT_EXPORT std::int32_t GetSqlWithParams(const char* paramsText, const char** sqlText)
{
    TestPluginText::writeFile("MXR_TEST_PARAMS", paramsText);
    *sqlText = TestPluginText::keep(TestPluginText::fileOr(
        "MXR_TEST_SQL", "SELECT IdMobil, Obec, Ulice, VyrobniCislo FROM Mobily ORDER BY IdMobil"));
    return 0;
}

} // extern "C"
