#include "InterfaceLanguage.h"
#include "QtTranslations.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

// The display language names its languages in their own words and makes Qt's own buttons speak
// it, from the translations installed with Qt.
class TestInterfaceLanguage : public QObject
{
    Q_OBJECT

    static QString buttonText(QMessageBox::StandardButton which)
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Movexa"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        return box.button(which)->text().remove(QLatin1Char('&'));
    }

private slots:
    void cleanupTestCase() { LoadQtTranslations(-1); }

    void standardButtons_data()
    {
        QTest::addColumn<int>("languageId");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("no");
        QTest::newRow("base language") << 0 << true << "Ano"
                                       << "Ne";
        QTest::newRow("German") << 1031 << true << "Ja"
                                << "Nein";
        QTest::newRow("Czech again") << 1029 << true << "Ano"
                                     << "Ne";
        QTest::newRow("unknown: Qt's English") << 4242 << false << "Yes"
                                               << "No";
    }

    void standardButtons()
    {
        QFETCH(int, languageId);
        QFETCH(bool, loaded);
        QFETCH(QString, yes);
        QFETCH(QString, no);
        QCOMPARE(LoadQtTranslations(languageId), loaded);
        QCOMPARE(buttonText(QMessageBox::Yes), yes);
        QCOMPARE(buttonText(QMessageBox::No), no);
    }

    void names_data()
    {
        QTest::addColumn<int>("languageId");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("base language") << 0 << "None"
                                       << "Čeština (základní)";
        QTest::newRow("Czech") << 1029 << "Czech"
                               << "Čeština";
        QTest::newRow("German") << 1031 << "German"
                                << "Deutsch";
        QTest::newRow("unknown keeps its name") << 4242 << "Klingon"
                                                << "Klingon";
    }

    void names()
    {
        QFETCH(int, languageId);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(InterfaceLanguage::displayName(languageId, stored), shown);
    }
};

QTEST_MAIN(TestInterfaceLanguage)
#include "tst_interfacelanguage.moc"
