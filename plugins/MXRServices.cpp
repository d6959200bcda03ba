// MXRServices: the service calls received in a period.

#include "PeriodPlugin.h"

#include <iterator>

namespace {
// The numbers 11001 to 11005 follow the layout of the other period plugins: name, description,
// then the control labels.
const TMsgInfo messages[] = {
    {11001, "Přehled servisních volání za zvolené období"},
    {11002, "Umožní vyhledat všechna došlá servisní volání za zvolené období"},
    {11003, "Od:"},
    {11004, "Do:"},
    {11005, "Vybraný výtah"},
};
} // namespace

const PeriodPlugin& ThisPlugin()
{
    // The built plugin joins each service call to its lift. Its select ends in WHERE and waits for
    // the period conditions.
    static const PeriodPlugin plugin{
        messages, int(std::size(messages)),
        {QStringLiteral("Services"),
         QStringLiteral("SELECT Services.CasPrijmu, Mobily.Obec, Mobily.Ulice, "
                        "Mobily.VyrobniCislo, Mobily.TypKomunikatoru, Mobily.TypVytahu FROM "
                        "Services INNER JOIN Mobily ON Services.IdMobil = Mobily.IdMobil WHERE "),
         11003, 11004, 11005}};
    return plugin;
}
