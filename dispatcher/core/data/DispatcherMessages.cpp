/*
 * Holds the base language's default message texts as one static array of TMsgInfo entries, each a
 * message number and its text, and hands it out as a pointer to the first entry plus an entry
 * count. The array has no end marker, so callers walk it only up to that count. The numbers come
 * in blocks with gaps (1001-1053, 1061-1065, 1071-1073, 1081-1095, 1141-1148), so an entry is
 * found by its number and not its position: 1061 is the 54th entry, at index 53, directly after
 * 1053.
 */
#include "DispatcherMessages.h"

#include <iterator>

namespace {
// Default texts of the base language; translations live in InterTexts.
const TMsgInfo messages[] = {
    {1001, "Opravdu vymazat modem:"},
    {1002, " na portu COM"},
    {1003, "modem"},
    {1004, " připojen do sítě"},
    {1005, " neodpovídá"},
    {1006, " nenalezl síť"},
    {1007, "Opravdu je volání vyřízeno?"},
    {1008, "Zrušit provedené změny?"},
    {1009, "Port změněn mimo program"},
    {1010, "Port otevřen"},
    {1011, "Vyřadit výtah z evidence?"},
    {1012, "Smazat revizi ze dne"},
    {1013, "Port Com"},
    {1014, " nelze otevřít!"},
    {1015, "Název modemu musí být vyplněn."},
    {1016, "Port musí celé číslo větší než nula."},
    {1017, " je již použit pro modem:"},
    {1018, " není k dispozici."},
    {1019, "Jméno zařízení musí být vyplněno."},
    {1020, "Zařízení"},
    {1021, " je již definováno s názvem"},
    {1022, "Typ volání musí vyplněn."},
    {1023, "Port nelze otevřít"},
    {1024, "Program uzavřen"},
    {1025, "Odpojení modemu"},
    {1026, "Program spuštěn"},
    {1027, "Událost z nepřiřazeného portu."},
    {1028, "Inicializace modemu"},
    {1029, "Volání CLIP / SNo. "},
    {1030, " má různá vyhodnocení. Zvoleno dle CLIPu."},
    {1031, "Nelze přiřadit volání CLIP / SNo.: "},
    {1032, "Z COM portu lze přijímat pouze chybová hlášení."},
    {1033, "Chybová hlášení lze přijímat pouze z COM portu."},
    {1034, "Init"},
    {1035, "Příkaz"},
    {1036, "Konec odpovědi"},
    {1037, "Odeslat"},
    {1038, "Hledaná položka nebyla nalezena."},
    {1039, "Volání nebylo přijato na tomto počítači."},
    {1040, "USB Ondrix nebyl nalezen."},
    {1041, "Vytáčí se číslo: "},
    {1042, "Číslo vytočeno, zvedněte sluchátko."},
    {1043, "Noční režim"},
    {1044, "Uživatel nepřihlášen"},
    {1045, "Chybné jméno nebo heslo."},
    {1046, "Smazat uživatele"},
    {1047, "Dosud platné heslo nebylo správně zadáno."},
    {1048, "Opakování nového heslo se neshoduje."},
    {1049, "Heslo musí mít délku 6 - 15 znaků."},
    {1050, "Plný přístup"},
    {1051, "Operátor"},
    {1052, "Přihlašovací jméno nemůže být prázdné."},
    {1053, "Před ukončením programu odhlašte uživatele."},
    // Log-in guard and user checks added to the original table.
    {1061, "Přihlášení je po opakovaných chybách zablokováno. Zkuste to znovu za "},
    {1062, " s."},
    {1063, "Chybné přihlášení: "},
    {1064, "Přihlášení odmítnuto, zablokováno: "},
    {1065, "Přihlašovací jméno je již použito."},
    // The administrator's initial password changed at the first log-in.
    {1071, "Nové heslo se musí lišit od počátečního hesla správce."},
    {1072, "Přihlášení, které čeká na změnu hesla, již neplatí."},
    {1073, "Počáteční heslo správce je nutné změnit. Zadejte nové heslo (6 - 15 znaků) dvakrát."},
    // Grid layouts and the SMS to a lift, added to the original table.
    {1081, "Vzhled tabulky nelze načíst: "},
    {1082, "soubor nelze číst"},
    {1083, "soubor je příliš velký"},
    {1084, "soubor není vzhled tabulky nebo je neúplný"},
    {1085, "vzhled jiné tabulky: "},
    {1086, "chybný popis sloupce"},
    {1087, "neznámý sloupec "},
    {1088, "sloupec uveden dvakrát: "},
    {1089, "chybná šířka sloupce "},
    {1090, "chybný titulek sloupce "},
    {1091, "Vzhled tabulky nelze uložit: "},
    {1092, "Vzhled tabulky uložen: "},
    {1093, "Telefonní číslo výtahu nelze použít pro SMS (jen číslice, případně + na začátku, 3 až "
           "20 znaků): "},
    {1094, "Zadejte telefonní číslo: jen číslice, případně + na začátku, 3 až 20 znaků."},
    {1095,
     "Příkaz pro modem by byl delší než 25 znaků, SMS nelze odeslat. Zkraťte telefonní číslo."},
    // Stored words shown as captions, and the rules that keep a lift identifiable.
    {1141, "Přihlášení"},
    {1142, "Odhlášení"},
    {1143, "Volání z tohoto výtahu nemusí být rozpoznáno, chybí: "},
    {1144, "výrobní číslo"},
    {1145, "telefonní číslo"},
    {1146, "klient"},
    {1147, "Přesto zapsat?"},
    {1148, "Výrobní číslo už má jiný výtah v evidenci: "},
};
} // namespace

// The array lives in an unnamed namespace with static storage, so the returned pointer stays valid
// for the whole run; the entries keep the order written, which is ascending by number.
const TMsgInfo* DispatcherMessages()
{
    // The array decays to a pointer to its first entry; no copy is made.
    return messages;
}

// Pairs with DispatcherMessages(): the count is the only bound on that pointer.
int DispatcherMessageCount()
{
    // std::size gives the element count fixed at compile time, here 53 + 5 + 3 + 15 + 8 = 84, so
    // adding or removing an entry needs no other edit.
    return int(std::size(messages));
}
