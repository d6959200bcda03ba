// MXRErrors: the error messages received in a period.

#include "PeriodPlugin.h"

#include <iterator>

namespace {
// The numbers 12001 to 12005 follow the same layout: name, description, then the labels the plugin
// points to by number.
const TMsgInfo messages[] = {
    {12001, "Přehled chybových hlášení za zvolené období"},
    {12002, "Umožní vyhledat všechna došlá chybová hlášení za zvolené období"},
    {12003, "Od:"},
    {12004, "Do:"},
    {12005, "Vybraný výtah"},
};
} // namespace

const PeriodPlugin& ThisPlugin()
{
    // The select joins each error to its lift in Mobily. It stops at WHERE, so the period
    // conditions from the parameters finish it.
    static const PeriodPlugin plugin{
        messages, int(std::size(messages)),
        {QStringLiteral("Errors"),
         QStringLiteral("SELECT Errors.CasPrijmu, Mobily.Obec, Mobily.Ulice, Mobily.VyrobniCislo, "
                        "Mobily.TypKomunikatoru, Mobily.TypVytahu FROM Errors INNER JOIN Mobily ON "
                        "Errors.IdMobil = Mobily.IdMobil WHERE "),
         12003, 12004, 12005}};
    return plugin;
}
