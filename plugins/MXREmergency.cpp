// MXREmergency: the emergency calls received in a period.

#include "PeriodPlugin.h"

#include <iterator>

namespace {
// The entries 13001 and 13002 are the report's name and description, taken as the first two
// entries. 13003 to 13005 label the period and lift controls, as the plugin below refers to them.
const TMsgInfo messages[] = {
    {13001, "Přehled nouzových volání za zvolené období"},
    {13002, "Umožní vyhledat všechna nouzová volání za zvolené období"},
    {13003, "Od:"},
    {13004, "Do:"},
    {13005, "Vybraný výtah"},
};
} // namespace

const PeriodPlugin& ThisPlugin()
{
    // The plugin is built once, on the first call. Its select ends in an open WHERE that the
    // period report completes from the parameters.
    static const PeriodPlugin plugin{
        messages, int(std::size(messages)),
        {QStringLiteral("Volani"),
         QStringLiteral("SELECT Volani.CasPrijmu, Volani.CasVyrizeni, Mobily.Obec, Mobily.Ulice, "
                        "Mobily.VyrobniCislo, Mobily.TypKomunikatoru, Mobily.TypVytahu, "
                        "Volani.Poznamka, Volani.PrijatyKod FROM Volani INNER JOIN Mobily ON "
                        "Volani.IdMobil = Mobily.IdMobil WHERE "),
         13003, 13004, 13005}};
    return plugin;
}
