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
