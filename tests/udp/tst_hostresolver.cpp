/*
 * Tests HostResolver. Host-map text "name=address;..." must parse into lowercase names with valid
 * addresses, and both mapped names and address literals must be answered at once with no lookup.
 * Other names are resolved in the background, and each finished lookup emits lookupFinished and
 * moves the answer out of pending into addresses or failed. refresh drops names that are no longer
 * listed and asks again for the rest.
 */
#include "HostResolver.h"

#include <QtTest>

class TestHostResolver : public QObject
{
    Q_OBJECT

private slots:
    void parseHostMap_data()
    {
        QTest::addColumn<QString>("text");
        // Each map entry is turned back into "key=address" text and sorted, so the order of the
        // map does not matter.
        QTest::addColumn<QStringList>("entries"); // name=address, sorted
        QTest::newRow("two") << "PC1=127.0.0.2;PC2=127.0.0.3"
                             << QStringList{"pc1=127.0.0.2", "pc2=127.0.0.3"};
        // Blanks around names and addresses are trimmed, and an empty entry after the last ';' is
        // ignored.
        QTest::newRow("blanks and trailing separator")
            << " PC1 = 127.0.0.2 ;" << QStringList{"pc1=127.0.0.2"};
        QTest::newRow("IPv6") << "PC6=::1" << QStringList{"pc6=::1"};
        // An unparsable address, an empty name, a missing '=' and an empty entry are each skipped.
        // Only PC4 survives.
        QTest::newRow("broken entries")
            << "PC1=not-an-address;=10.0.0.1;PC3;;PC4=10.0.0.4" << QStringList{"pc4=10.0.0.4"};
        QTest::newRow("empty") << "" << QStringList();
    }
    void parseHostMap()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        const HostResolver::HostMap map = HostResolver::ParseHostMap(text);
        QStringList got;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            got << it.key() + u'=' + it.value().toString();
        got.sort();
        QCOMPARE(got, entries);
    }

    void fixedNamesAreKnownAtOnce()
    {
        HostResolver resolver;
        resolver.setHostMap(HostResolver::ParseHostMap(QStringLiteral("PC1=127.0.0.2")));
        const HostResolver::Answer mapped = resolver.find(QStringLiteral("pc1"));
        QVERIFY(mapped.fixed);
        QCOMPARE(mapped.addresses, QList<QHostAddress>{QHostAddress("127.0.0.2")});
        const HostResolver::Answer literal = resolver.find(QStringLiteral("10.1.2.3"));
        QVERIFY(literal.fixed);
        QCOMPARE(literal.addresses, QList<QHostAddress>{QHostAddress("10.1.2.3")});
        // A workstation may be called by digits only; that is a name, not an address.
        QVERIFY(!resolver.find(QStringLiteral("1234")).fixed);
        QVERIFY(resolver.find(QStringLiteral("1234")).addresses.isEmpty());
        QSignalSpy finished(&resolver, &HostResolver::lookupFinished);
        // A name already in the map is answered from the map, so no signal comes even after
        // pending events are processed.
        resolver.lookup(QStringLiteral("PC1"));
        QCoreApplication::processEvents();
        QVERIFY(finished.isEmpty());
    }

    void lookupInTheBackgroundAndRefresh()
    {
        HostResolver resolver;
        QSignalSpy finished(&resolver, &HostResolver::lookupFinished);
        const QString ghost = QStringLiteral("no-such-workstation.invalid");
        resolver.lookup(QStringLiteral("localhost"));
        resolver.lookup(ghost);
        // Right after lookup the answer is pending, before any event has been processed.
        QVERIFY(resolver.find(QStringLiteral("localhost")).pending);
        QTRY_COMPARE(finished.size(), 2);
        // An uppercase query finds the lowercase entry, so names are matched without regard to
        // case.
        const HostResolver::Answer local = resolver.find(QStringLiteral("LOCALHOST"));
        QVERIFY(!local.pending && !local.failed);
        QVERIFY(local.addresses.contains(QHostAddress(QHostAddress::LocalHost)));
        // Names under the reserved .invalid domain never resolve, so this lookup ends as failed
        // with no addresses.
        QVERIFY(resolver.find(ghost).failed);
        QVERIFY(resolver.find(ghost).addresses.isEmpty());

        // Names no longer wanted are forgotten; the others are asked again.
        resolver.refresh({QStringLiteral("localhost")});
        QVERIFY(!resolver.find(ghost).failed);
        // After refresh, localhost is pending again but keeps its earlier addresses until the new
        // answer comes. That answer is the third lookupFinished.
        QVERIFY(resolver.find(QStringLiteral("localhost")).pending);
        QVERIFY(!resolver.find(QStringLiteral("localhost")).addresses.isEmpty());
        QTRY_COMPARE(finished.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestHostResolver)
#include "tst_hostresolver.moc"
