/*
 * Pairs each message number with its default text in one static array, and hands that array out as
 * a pointer and a length.
 */
#include "ReportsMessages.h"

#include <iterator>

namespace ReportsMessages {
namespace {
// The array has static storage, so the pointer from table() stays valid for the whole run. A
// number added to the enum needs an entry here too, or the table holds no text for it.
const TMsgInfo messages[] = {
    {FileCreated, "Vytvořen soubor "},
    {CannotCreateFile, "Nelze vytvořit soubor "},
    {TooManyRowsForXls, "Výsledek má více řádků, než pojme soubor .xls (65535). Uložte jej "
                        "jako .xlsx nebo .csv."},
    {WriteFailed, "Zápis souboru se nezdařil: "},
    {ExportCancelled, "Zápis byl přerušen, soubor nebyl vytvořen."},
    {ExportProgress, "Zapisuji výsledek do souboru…"},
    {CancelExport, "Přerušit"},
    {Chart, "Graf"},
    {ChartBars, "Sloupcový"},
    {ChartLines, "Spojnicový"},
    {NoChart, "Výsledek nelze zobrazit jako graf: první sloupec musí být období nebo název, "
              "ostatní sloupce čísla (nejvýše 400 řádků)."},
    {ChartNotSaved, "Graf nelze uložit: "},
    {ConnectionLost, "Spojení s databází se přerušilo, akce nebyla provedena:"},
    {Reconnected, "Spojení je opět navázáno, akci můžete zopakovat."},
    {Reconnecting, "Spojení se obnovuje samo, akci zopakujte za chvíli."},
    {DatabaseUnavailable, "Databáze není dostupná, akce nebyla provedena:"},
};
} // namespace

const TMsgInfo* table()
{
    return messages;
}

int count()
{
    // std::size counts the entries at compile time, so count() follows any entry added or removed
    // without further change.
    return int(std::size(messages));
}

} // namespace ReportsMessages
