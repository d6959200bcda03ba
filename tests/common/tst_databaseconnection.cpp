#include "Clock.h"
#include "DatabaseConnection.h"
#include "DayNumber.h"
#include "fixture_database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <stdexcept>

// How a database location is shown and turned into a connection, without a server.
class TestDatabaseConnection : public QObject
{
    Q_OBJECT

private slots:
    void passwordIsMasked_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password") << "postgresql://movexa:Tajne-77@db.example:5432/movexa"
                                           << "postgresql://movexa:****@db.example:5432/movexa";
        QTest::newRow("encoded characters")
            << "postgresql://movexa:a%40b%3Ac@db.example/movexa?sslmode=require"
            << "postgresql://movexa:****@db.example/movexa?sslmode=require";
        QTest::newRow("password option")
            << "postgres://movexa@db.example/movexa?password=Tajne-77&sslmode=require"
            << "postgres://movexa@db.example/movexa?sslmode=require&password=****";
        QTest::newRow("no password") << "postgresql://movexa@/movexa?host=/run/postgresql"
                                     << "postgresql://movexa@/movexa?host=/run/postgresql";
        QTest::newRow("file") << "/srv/Movexa.db"
                              << "/srv/Movexa.db";
    }
    void passwordIsMasked()
    {
        QFETCH(QString, location);
        QFETCH(QString, shown);
        QCOMPARE(DatabaseConnection::displayLocation(location), shown);
    }

    void secretsInTextsAreMasked()
    {
        const QString location = QStringLiteral("postgresql://movexa:a%40b@db.example/movexa");
        QCOMPARE(DatabaseConnection::maskSecrets(
                     QStringLiteral("password a@b refused; url ") + location, location),
                 QStringLiteral(
                     "password **** refused; url postgresql://movexa:****@db.example/movexa"));
    }

    // Options of the URL reach the driver quoted; nothing can add an option of its own.
    void optionsPassThrough()
    {
        const QSqlDatabase db = DatabaseConnection::add(
            QStringLiteral("options"),
            QStringLiteral("postgresql://u:p@h/d?sslmode=require&application_name=a'b c"));
        const QString options = db.connectOptions();
        QVERIFY(options.contains(QStringLiteral("sslmode='require'")));
        QVERIFY(options.contains(QStringLiteral("application_name='a\\'b c'")));
        QVERIFY(options.contains(QStringLiteral("connect_timeout=5")));
        QVERIFY(!options.contains(QStringLiteral("p'")));
        QCOMPARE(db.password(), QStringLiteral("p"));
        QSqlDatabase::removeDatabase(QStringLiteral("options"));
    }

    void badOptionsAreRefused_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("separator in a value") << "postgresql://u@h/d?sslmode=require;dbname=x";
        QTest::newRow("odd key") << "postgresql://u@h/d?ssl%20mode=require";
        QTest::newRow("no database") << "postgresql://u@h/";
    }
    void badOptionsAreRefused()
    {
        QFETCH(QString, location);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 DatabaseConnection::add(QStringLiteral("bad"), location));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("bad")));
    }

    // Now() on SQLite: the clock is read once per run of a statement, not once per row (a list
    // of 100,000 lifts compared each row with it), and a prepared statement run again sees the
    // clock as it is then.
    void nowIsReadOncePerRun()
    {
        TestDatabase database(QStringLiteral("now"));
        QDateTime now(QDate(2026, 12, 12), QTime(10, 0));
        int reads = 0;
        Clock::setSource([&] {
            ++reads;
            return now;
        });
        QSqlQuery query(database.db());
        QVERIFY(query.prepare(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
            "SELECT count(*), min(Now()), max(Now()) FROM n WHERE Now() > i")));
        for (int run = 0; run < 2; ++run) {
            reads = 0;
            QVERIFY(query.exec());
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 5000);
            QCOMPARE(query.value(1).toDouble(), DayNumber::fromDateTime(now));
            QCOMPARE(query.value(2).toDouble(), DayNumber::fromDateTime(now));
            QVERIFY2(reads < 10, qPrintable(QString::number(reads)));
            now = now.addSecs(3600);
        }
        Clock::resetSource();
    }
};

QTEST_GUILESS_MAIN(TestDatabaseConnection)
#include "tst_databaseconnection.moc"
