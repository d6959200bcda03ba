/*
 * Checks two text helpers from SortStatement.h with data-driven Qt tests: ReversePos, which finds
 * the last match of a string that ends no later than a given position, and SortStatementText,
 * which rewrites an SQL statement so it ends with an ORDER BY for one field. Each _data slot fills
 * a table, and the matching slot reads its rows with QFETCH and compares them with QCOMPARE, so a
 * new case is one more newRow. The two statement constants and FieldsOf give SortStatementText the
 * select lists and table field lists that it resolves a sort field against.
 */
#include "SortStatement.h"

#include <QtTest>

namespace {

// A select list of qualified names and one Mobily.* over chained LEFT JOINs; rows use it to check
// both a name found in the list and a name found only through a table's fields.
const QString callsWithDetails = QStringLiteral(
    "SELECT Volani.IdVolani, Volani.CasPrijmu, Volani.CasVyrizeni, Volani.PrijatyKod, "
    "Volani.Poznamka, Volani.VyrizenoZ, Mobily.*, Klienti.Firma, Klienti.Obec, Klienti.Ulice, "
    "Klienti.Poznamka, Modemy.ModemName, Modemy.ComputerName, Modemy.DeviceName, "
    "Modemy.DstComputer, TypSluzby.Nazev FROM (((Volani LEFT JOIN Mobily ON Volani.IdMobil = "
    "Mobily.IdMobil) LEFT JOIN Modemy ON Volani.IdModem = Modemy.IdModem) LEFT JOIN Klienti ON "
    "Mobily.IdKlient = Klienti.IdKlient) LEFT JOIN TypSluzby ON Mobily.IdTypSluzby = "
    "TypSluzby.IdTypSluzby");

// A grouped query whose first column is an aggregate under the alias CasPrijmu, with the same
// aggregate repeated in HAVING; rows check that an alias sorts by its expression and that other
// columns pass the alias by.
const QString silentLifts = QStringLiteral(
    "SELECT  Max(Services.CasPrijmu)  AS CasPrijmu, Mobily.MobilCislo, Mobily.Ulice, Mobily.Obec "
    "FROM Services RIGHT JOIN Mobily ON Services.IdMobil = Mobily.IdMobil GROUP BY "
    "Mobily.MobilCislo, Mobily.Ulice, Mobily.Obec HAVING  Max(Services.CasPrijmu) IS NULL OR  "
    "Max(Services.CasPrijmu) < 46000");

// Field source passed to SortStatementText: given the table name from a table.* entry, it lists
// that table's fields. Any other name yields an empty list, so a field behind such a table stays
// unqualified.
QStringList FieldsOf(const QString& table)
{
    if (table == QLatin1String("Mobily"))
        return {QStringLiteral("IdMobil"), QStringLiteral("Obec"), QStringLiteral("VyrobniCislo"),
                QStringLiteral("TypVytahu")};
    if (table == QLatin1String("Klienti"))
        return {QStringLiteral("IdKlient"), QStringLiteral("Firma"), QStringLiteral("Telefon")};
    return {};
}

} // namespace

class TestSortStatement : public QObject
{
    Q_OBJECT

private slots:
    // ReversePos returns the 1-based start of the last match that ends at or before end, or 0 when
    // there is none. An end of 0, a negative end or an end past the text searches the whole text.
    void reversePos_data()
    {
        QTest::addColumn<QString>("searched");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("expected");
        QTest::newRow("whole text") << "a"
                                    << "banana" << 0 << 6;
        // "an" starts at 2 and 4 in banana. The match at 4 covers characters 4 and 5, so end 5
        // keeps it, end 4 in the next row leaves only the match at 2, and end 2 below leaves none.
        QTest::newRow("ends at end position") << "an"
                                              << "banana" << 5 << 4;
        QTest::newRow("ends before end position") << "an"
                                                  << "banana" << 4 << 2;
        QTest::newRow("nothing ends early enough") << "an"
                                                   << "banana" << 2 << 0;
        // 99 is past the six characters, so the last "na", starting at 5, is found.
        QTest::newRow("beyond the end searches all") << "na"
                                                     << "banana" << 99 << 5;
        QTest::newRow("negative searches all") << "b"
                                               << "banana" << -3 << 1;
        QTest::newRow("absent") << "x"
                                << "banana" << 0 << 0;
        QTest::newRow("case-sensitive") << "A"
                                        << "banana" << 0 << 0;
        // An empty string counts as not found rather than as a match at every position.
        QTest::newRow("empty searched") << ""
                                        << "banana" << 0 << 0;
        // The blank at position 7 comes just before Volani.Cas; end 15 falls on the C inside that
        // name.
        QTest::newRow("blank before qualified name") << " "
                                                     << "SELECT Volani.Cas" << 15 << 7;
    }
    void reversePos()
    {
        QFETCH(QString, searched);
        QFETCH(QString, text);
        QFETCH(int, end);
        QFETCH(int, expected);
        QCOMPARE(ReversePos(searched, text, end), expected);
    }

    // In these rows odd sortState values give DESC, even non-negative ones give an ascending sort
    // and -2 gives no sort. Line breaks become blanks, outer blanks are trimmed, and a final
    // semicolon stays after the new ORDER BY.
    void sortStatement_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("sortState");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        QTest::newRow("lifts by serial number, descending")
            << "SELECT * FROM Mobily\r\nWHERE (Ukonceno Is Null OR Ukonceno > Now)" << 5
            << "VyrobniCislo"
            << "SELECT * FROM Mobily WHERE (Ukonceno Is Null OR Ukonceno > Now) ORDER BY "
               "VyrobniCislo DESC";
        // The three existing sort keys are replaced, and the bare field CasPrijmu is written as
        // Volani.CasPrijmu, the form it has in the select list. The comparison is exact, so the
        // two blanks after ORDER BY are part of the expected text.
        QTest::newRow("qualified in the select list")
            << callsWithDetails + " ORDER BY (Volani.CasVyrizeni IS NULL), Volani.CasVyrizeni "
                                  "DESC, Volani.CasPrijmu DESC"
            << 2 << "CasPrijmu" << callsWithDetails + " ORDER BY  Volani.CasPrijmu";
        // The alias CasPrijmu is replaced by its aggregate expression, and the old ascending key
        // gives way to DESC.
        QTest::newRow("alias of an aggregate")
            << silentLifts + " ORDER BY  Max(Services.CasPrijmu)" << 1 << "CasPrijmu"
            << silentLifts + " ORDER BY Max(Services.CasPrijmu) DESC";
        // VyrobniCislo is not in the list, but FieldsOf names it for Mobily and the list holds
        // Mobily.*, so the field is qualified with that table.
        QTest::newRow("field through table.*")
            << callsWithDetails << 14 << "VyrobniCislo"
            << callsWithDetails + " ORDER BY Mobily.VyrobniCislo";
        // The alias CasPrijmu does not match Obec, so the search goes on to Mobily.Obec.
        QTest::newRow("alias of another column passed over")
            << silentLifts << 6 << "Obec" << silentLifts + " ORDER BY  Mobily.Obec";
        QTest::newRow("second alias is the sort column")
            << "SELECT Volani.IdVolani AS Cislo, Max(Services.CasPrijmu) AS Posledni FROM Volani"
            << 2 << "Posledni"
            << "SELECT Volani.IdVolani AS Cislo, Max(Services.CasPrijmu) AS Posledni FROM Volani "
               "ORDER BY Max(Services.CasPrijmu)";
        // The semicolon is moved so that it follows the added ORDER BY.
        QTest::newRow("semicolon and line breaks")
            << "SELECT IdLanguage, ControlName, DisplayName, Hint\r\nFROM InterTexts\r\nWHERE "
               "IdLanguage= :IdLang;"
            << 2 << "ControlName"
            << "SELECT IdLanguage, ControlName, DisplayName, Hint FROM InterTexts WHERE "
               "IdLanguage= :IdLang ORDER BY ControlName;";
        // The trailing line feed is dropped rather than left as a blank before ORDER BY.
        QTest::newRow("bare line feeds")
            << "SELECT *\nFROM Mobily\nWHERE IdKlient = :IdKlient\n"
            << 0 << "Obec"
            << "SELECT * FROM Mobily WHERE IdKlient = :IdKlient ORDER BY Obec";
        QTest::newRow("existing order replaced")
            << "SELECT * FROM Mobily WHERE IdKlient = :IdKlient AND\r\n(Ukonceno Is Null OR "
               "Ukonceno > Now)\r\nORDER BY Obec, Ulice;"
            << 3 << "Ulice"
            << "SELECT * FROM Mobily WHERE IdKlient = :IdKlient AND (Ukonceno Is Null OR "
               "Ukonceno > Now) ORDER BY Ulice DESC;";
        // The old clause is matched in any case, while the new one is always written in upper
        // case.
        QTest::newRow("lower-case order replaced")
            << "select * from Mobily order by Obec" << 0 << "Ulice"
            << "select * from Mobily ORDER BY Ulice";
        // With no sort, the old ORDER BY goes and nothing is added, while the semicolon is kept.
        QTest::newRow("no sort removes the order")
            << "SELECT * FROM Mobily\r\nORDER BY Obec;" << -2 << ""
            << "SELECT * FROM Mobily;";
        QTest::newRow("no sort without order") << "  SELECT * FROM Mobily  " << -2 << ""
                                               << "SELECT * FROM Mobily";
        // Vzdalene is unknown to FieldsOf, so the name is left as given.
        QTest::newRow("unknown table stays unqualified")
            << "SELECT Vzdalene.* FROM Vzdalene" << 0 << "VyrobniCislo"
            << "SELECT Vzdalene.* FROM Vzdalene ORDER BY VyrobniCislo";
        // Mobily has no Telefon, so the lookup moves on to the next table.* entry and qualifies
        // the field with Klienti.
        QTest::newRow("second table.* holds the field")
            << "SELECT Mobily.*, Klienti.* FROM Mobily, Klienti" << 0 << "Telefon"
            << "SELECT Mobily.*, Klienti.* FROM Mobily, Klienti ORDER BY Klienti.Telefon";
        // A plain Obec in the list is used as it stands, even though Mobily.* would also supply
        // Obec.
        QTest::newRow("unqualified in the select list wins over table.*")
            << "SELECT Obec, Mobily.* FROM Mobily" << 1 << "Obec"
            << "SELECT Obec, Mobily.* FROM Mobily ORDER BY Obec DESC";
    }
    void sortStatement()
    {
        QFETCH(QString, statement);
        QFETCH(int, sortState);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // FieldsOf is passed in as the field source for every row.
        QCOMPARE(SortStatementText(statement, sortState, field, FieldsOf), expected);
    }

    // An empty field source qualifies nothing, even with Mobily.* in the list.
    void withoutFieldSourceNothingIsQualified()
    {
        QCOMPARE(SortStatementText(QStringLiteral("SELECT Mobily.* FROM Mobily"), 0,
                                   QStringLiteral("VyrobniCislo"), {}),
                 QStringLiteral("SELECT Mobily.* FROM Mobily ORDER BY VyrobniCislo"));
    }
};

QTEST_GUILESS_MAIN(TestSortStatement)
#include "tst_sortstatement.moc"
