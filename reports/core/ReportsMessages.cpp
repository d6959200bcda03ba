#include "ReportsMessages.h"

#include <iterator>

namespace ReportsMessages {
namespace {
const TMsgInfo messages[] = {
    {FileCreated, "Vytvořen soubor "},
    {CannotCreateFile, "Nelze vytvořit soubor "},
    {TooManyRowsForXls, "Výsledek má více řádků, než pojme soubor .xls (65535). Uložte jej "
                        "jako .xlsx nebo .csv."},
    {WriteFailed, "Zápis souboru se nezdařil: "},
    {ExportCancelled, "Zápis byl přerušen, soubor nebyl vytvořen."},
    {ExportProgress, "Zapisuji výsledek do souboru…"},
    {CancelExport, "Přerušit"},
};
} // namespace

const TMsgInfo* table()
{
    return messages;
}

int count()
{
    return int(std::size(messages));
}

} // namespace ReportsMessages
