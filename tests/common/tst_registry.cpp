#include "Registry.h"

#include <QtTest>

namespace {
const QString keyPath = QStringLiteral("\\Software\\Tervolt\\Movexa\\");
}

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void missingValueReadsEmpty()
    {
        QString warning;
        QCOMPARE(ReadRegistryString(keyPath, QStringLiteral("NoSuchValue"), false, &warning),
                 QString());
        QCOMPARE(warning, QString());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("language number") << "1033";
        QTest::newRow("base language") << "0";
        QTest::newRow("czech text") << "Čeština";
        QTest::newRow("empty") << "";
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        QVERIFY(WriteRegistryString(keyPath, QStringLiteral("IdLanguage"), value, true));
        QCOMPARE(ReadRegistryString(keyPath, QStringLiteral("IdLanguage"), true), value);
    }

    void laterWriteReplacesEarlier()
    {
        QVERIFY(
            WriteRegistryString(keyPath, QStringLiteral("IdLanguage"), QStringLiteral("5"), true));
        QVERIFY(
            WriteRegistryString(keyPath, QStringLiteral("IdLanguage"), QStringLiteral("7"), true));
        QCOMPARE(ReadRegistryString(keyPath, QStringLiteral("IdLanguage"), true),
                 QStringLiteral("7"));
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
