/*
 * Each function builds its grid's columns fresh on every call, as pairs of field name and title in
 * display order. Fields turns a list into the dataset's column indexes and Titles into header
 * texts, both in the list's order. Position i in either result therefore refers to the same
 * column.
 */
#include "MasterDataColumns.h"

#include "SqlDataSet.h"

namespace MasterDataColumns {

QList<Column> Lifts()
{
    // The field names are the database column names that Fields searches the dataset for; the
    // titles are the UTF-8 headers.
    return {{"TelefonniCislo", "Tel. číslo"},
            {"Ulice", "Ulice"},
            {"Obec", "Obec"},
            {"Pobocka", "Pobočka"},
            {"TypVytahu", "Typ výtahu"},
            {"TypKomunikatoru", "Typ komunikátoru"},
            {"VyrobniCislo", "Výrobní číslo"},
            {"DatumMontaze", "Datum montáže"},
            {"Montoval", "Montoval"},
            {"Ukonceno", "Ukončeno"},
            {"Poznamka", "Poznámka"},
            {"NazevTypSluzby", "Typ služby"},
            {"KlientFirma", "Klient"}};
}

QList<Column> Inspections()
{
    return {{"DatumRevize", "Den"}, {"Provedl", "Provedl"}, {"Poznamka", "Poznámka"}};
}

QList<Column> LiftServices()
{
    return {{"CasPrijmu", "Čas příjmu"}};
}

QList<Column> LiftErrors()
{
    return {{"CasPrijmu", "Čas příjmu"}, {"SmsText", "Text SMS"}};
}

QList<Column> Clients()
{
    return {{"Firma", "Firma"},       {"ICO", "IČO"},          {"DIC", "DIČ"},
            {"Ulice", "Ulice"},       {"Obec", "Obec"},        {"Psc", "PSČ"},
            {"Telefon", "Telefon"},   {"Fax", "Fax"},          {"Email", "E-mail"},
            {"Poznamka", "Poznámka"}, {"Ukonceno", "Ukončeno"}};
}

QList<Column> ClientLifts()
{
    return {{"Adresa", "Adresa"}, {"Poznamka", "Poznámka"}};
}

QList<Column> Lookup()
{
    return {{"Nazev", "Název"}};
}

QList<int> Fields(const SqlDataSet& dataSet, const QList<Column>& columns)
{
    QList<int> fields;
    // One entry per column, in order, so a field the dataset lacks keeps its slot and does not
    // shift the later ones.
    for (const Column& column : columns)
        fields << dataSet.fieldIndex(QString::fromUtf8(column.field));
    return fields;
}

QStringList Titles(const QList<Column>& columns)
{
    QStringList titles;
    // The titles carry Czech letters as UTF-8 bytes, so they are decoded with fromUtf8.
    for (const Column& column : columns)
        titles << QString::fromUtf8(column.title);
    return titles;
}

} // namespace MasterDataColumns
