/*
 * Unit tests of the text helpers used by the plug-in interface. They cover NameValueList parsing
 * and building of name=value lines, ControlProperty's splitting of control names and conversion of
 * property values, and CheckReportTexts run over the stored fuzz inputs. Each test works on plain
 * strings, so no window or database is involved. Only values() touches shared state, by replacing
 * LiftGlobal::MsgList, which it leaves replaced.
 */
#include "ControlProperty.h"
#include "LiftGlobal.h"
#include "NameValueList.h"
#include "fixture_text_check.h"

#include <QDir>
#include <QtTest>

// The two texts of the plug-in interface and the values of the visible-controls language.
class TestTexts : public QObject
{
    Q_OBJECT

private slots:
    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        // Rows show that CR LF, a lone CR and a lone LF each end a line, and that a last line with
        // no line end still yields its pair.
        QTest::newRow("CR LF") << "a=1\r\nb=2\r\n" << QStringList{"a", "b"} << QStringList{"1", "2"};
        QTest::newRow("lone CR and LF, no end") << "a=1\rb=2\nc=3" << QStringList{"a", "b", "c"}
                                                << QStringList{"1", "2", "3"};
        // Only the first '=' splits, so a value may itself contain '='.
        QTest::newRow("split at the first =") << "Sql=SELECT a=b" << QStringList{"Sql"}
                                              << QStringList{"SELECT a=b"};
        // Lines without '=' and blank lines yield no entry, while "x=" yields an entry whose value
        // is empty.
        QTest::newRow("lines without = and blank") << "junk\r\n\r\nx=\r\n" << QStringList{"x"}
                                                   << QStringList{""};
        QTest::newRow("empty") << "" << QStringList{} << QStringList{};
    }

    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        const NameValueList list = NameValueList::parse(text);
        QStringList gotNames, gotValues;
        // Collecting names and values in entry order checks the order as well as the contents.
        for (const auto& entry : list.entries()) {
            gotNames << entry.name;
            gotValues << entry.value;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotValues, values);
    }

    void buildingReplacesAndSkipsEmptyValues()
    {
        NameValueList list;
        list.set(QStringLiteral("DateTime01"), QStringLiteral("39000"));
        list.set(QStringLiteral("ChBQuery01"), QStringLiteral("FALSE"));
        // Names match without regard to letter case: this replaces the value of DateTime01 but
        // keeps the first spelling and position, as the text() check shows.
        list.set(QStringLiteral("datetime01"), QStringLiteral("39001"));
        // An empty value adds no entry, so CmBHours is missing from the text.
        list.set(QStringLiteral("CmBHours"), QString());
        // Each pair is written with a CR LF ending, including the last one.
        QCOMPARE(list.text(), QStringLiteral("DateTime01=39001\r\nChBQuery01=FALSE\r\n"));
        QCOMPARE(list.value(QStringLiteral("CHBQUERY01")), QStringLiteral("FALSE"));
        // Setting an existing name to an empty value removes that entry.
        list.set(QStringLiteral("ChBQuery01"), QString());
        QCOMPARE(list.text(), QStringLiteral("DateTime01=39001\r\n"));
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("keyword");
        // The component is the part before the first dot. The keyword is the rest, trimmed and
        // upper-cased. A name with no dot has an empty keyword, and AddItem followed by digits is
        // reduced to ADDITEM.
        QTest::newRow("property") << "ChBQuery01.Caption" << "ChBQuery01" << "CAPTION";
        QTest::newRow("short form") << "PnlHours" << "PnlHours" << "";
        QTest::newRow("first dot") << "A.B.C" << "A" << "B.C";
        QTest::newRow("additem") << "GrBParam.AddItem7" << "GrBParam" << "ADDITEM";
        QTest::newRow("blanks") << "LblHours. caption " << "LblHours" << "CAPTION";
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, component);
        QFETCH(QString, keyword);
        const auto target = ControlProperty::splitName(name);
        QCOMPARE(target.component, component);
        QCOMPARE(target.keyword, keyword);
    }

    void values()
    {
        using namespace ControlProperty;
        // Only the word true counts as yes, in any letter case and with surrounding blanks; "Yes"
        // and "1" do not.
        QVERIFY(isYes(QStringLiteral("true")) && isYes(QStringLiteral(" TRUE ")));
        QVERIFY(!isYes(QStringLiteral("Yes")) && !isYes(QStringLiteral("1")));
        QCOMPARE(parseAlign(QStringLiteral("alClient")), std::optional<Align>(Align::Client));
        QVERIFY(!parseAlign(QStringLiteral("alMiddle")));
        const Anchors anchors = parseAnchors(QStringLiteral("[akLeft, akTop]"));
        QVERIFY(anchors.left && anchors.top && !anchors.right && !anchors.bottom);
        // Items are split at commas and trimmed, and an empty string gives no items at all rather
        // than one empty item.
        QCOMPARE(parseItems(QStringLiteral("a, b ,c")), QStringList({"a", "b", "c"}));
        QCOMPARE(parseItems(QStringLiteral("")), QStringList());
        QCOMPARE(parseDayNumber(QStringLiteral("39042")), std::optional<double>(39042.0));
        QVERIFY(!parseDayNumber(QStringLiteral("abc")));
        // Trailing text makes the whole number invalid rather than reading its leading digits.
        QVERIFY(!parseInteger(QStringLiteral("12px")));
        // Two messages share number 11203, and resolveCaption returns the first. The prefix is
        // matched in any letter case. An unknown number or a non-number gives an empty caption,
        // and text without the prefix is returned unchanged.
        LiftGlobal::MsgList = {{QStringLiteral("Počet hodin:"), 11203},
                               {QStringLiteral("druhý"), 11203}};
        QCOMPARE(resolveCaption(QStringLiteral("$#msg$11203")), QStringLiteral("Počet hodin:"));
        QCOMPARE(resolveCaption(QStringLiteral("$#Msg$99999")), QString());
        QCOMPARE(resolveCaption(QStringLiteral("$#Msg$abc")), QString());
        QCOMPARE(resolveCaption(QStringLiteral("Hours")), QStringLiteral("Hours"));
    }

    // Inputs the fuzzer found interesting stay here as regression cases.
    void fuzzRegressionCases()
    {
        // The folder comes from the build through MOVEXA_TEST_DATA_DIR. The non-empty check keeps
        // a missing folder from passing with no cases, and each failing input is reported by its
        // file name.
        const QDir folder(QStringLiteral(MOVEXA_TEST_DATA_DIR "/fuzz/regression"));
        const QStringList inputs = folder.entryList(QDir::Files);
        QVERIFY(!inputs.isEmpty());
        for (const QString& name : inputs) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(CheckReportTexts(file.readAll()), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestTexts)
#include "tst_texts.moc"
