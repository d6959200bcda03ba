#include "LanguageMessages.h"

#include <iterator>

namespace {
const TMsgInfo messages[] = {
    {2001, "Import databáze dokončen"},
    // Beyond the database import: texts that must fit their columns, and CSV files.
    {2002, "Text je delší než povolená délka:"},
    {2003, "Chybný soubor CSV, řádek"},
    {2004, "Import souboru CSV dokončen"},
    {2005, "Export souboru CSV dokončen"},
    // An action that met a lost connection to the database server (followed by the reason, then
    // 2007 or 2008), and one tried while the server cannot be reached (followed by the reason).
    {2006, "Spojení s databází se přerušilo, akce nebyla provedena:"},
    {2007, "Spojení je opět navázáno, akci můžete zopakovat."},
    {2008, "Spojení se obnovuje samo, akci zopakujte za chvíli."},
    {2009, "Databáze není dostupná, akce nebyla provedena:"},
};
} // namespace

const TMsgInfo* LanguageMessages()
{
    return messages;
}

int LanguageMessageCount()
{
    return int(std::size(messages));
}
