#include "Clock.h"
#include "DatabaseConnection.h"
#include "DayNumber.h"
#include "fixture_database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <stdexcept>

namespace {

// Speaks just enough of the server's side of the protocol to ask for a clear-text password:
// no to TLS (and to GSS encryption), then the password request for any start-up message.
// Everything a client sends is kept.
class ClearTextServer : public QTcpServer
{
public:
    QByteArray received;
    int connections = 0;

    ClearTextServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = nextPendingConnection()) {
                ++connections;
                connect(client, &QTcpSocket::readyRead, client, [this, client] { read(client); });
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }

private:
    void read(QTcpSocket* client)
    {
        QByteArray& pending = buffers_[client];
        const QByteArray data = client->readAll();
        received += data;
        pending += data;
        if (asked_.contains(client)) {
            client->disconnectFromHost();
            return;
        }
        while (pending.size() >= 8) {
            const quint32 length = qFromBigEndian<quint32>(pending.constData());
            if (quint32(pending.size()) < length)
                return;
            const quint32 code = qFromBigEndian<quint32>(pending.constData() + 4);
            pending.remove(0, qsizetype(length));
            if (code == 80877103 || code == 80877104) { // TLS or GSS encryption asked for
                client->write("N");
                continue;
            }
            QByteArray request("R");
            request.append(char(0)).append(char(0)).append(char(0)).append(char(8));
            request.append(char(0)).append(char(0)).append(char(0)).append(char(3));
            client->write(request);
            asked_.insert(client);
            return;
        }
    }

    QHash<QTcpSocket*, QByteArray> buffers_;
    QSet<QTcpSocket*> asked_;
};

} // namespace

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
        QTest::newRow("several servers")
            << "postgresql://movexa:Tajne-77@h1:5432,[::1]:5433,h3/movexa?sslmode=verify-full"
            << "postgresql://movexa:****@h1:5432,[::1]:5433,h3/movexa?sslmode=verify-full";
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

    // What libpq is given: several servers with their ports and, of them, the one taking
    // writes; over the network TLS and channel binding unless the URL relaxes them; over a
    // local socket (where TLS is not used and a local account may log in without a password)
    // neither.
    void serversAndDefaults_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QStringList secure = {"sslmode=require", "channel_binding=require"};
        QTest::newRow("one server")
            << "postgresql://u:p@db.example:6543/d"
            << "db.example" << 6543 << secure << QStringList{"target_session_attrs", "port="};
        QTest::newRow("several servers")
            << "postgresql://u:p@h1:5432,[::1]:5433,h3/d"
            << "h1,::1,h3" << -1
            << (secure + QStringList{"port='5432,5433,'", "target_session_attrs=read-write"})
            << QStringList{};
        QTest::newRow("own session attributes")
            << "postgresql://u:p@h1,h2/d?target_session_attrs=primary"
            << "h1,h2" << -1 << QStringList{"target_session_attrs='primary'"}
            << QStringList{"read-write", "port="};
        QTest::newRow("socket folder") << "postgresql://u@/d?host=/run/postgresql"
                                       << "/run/postgresql" << -1 << QStringList{}
                                       << QStringList{"sslmode", "channel_binding"};
        QTest::newRow("default socket")
            << "postgresql:///d"
            << "" << -1 << QStringList{} << QStringList{"sslmode", "channel_binding"};
        QTest::newRow("verified server")
            << "postgresql://u:p@h/d?sslmode=verify-full&sslrootcert=/etc/ca.crt"
            << "h" << -1 << QStringList{"sslmode='verify-full'", "channel_binding=require"}
            << QStringList{"sslmode=require"};
        QTest::newRow("relaxed") << "postgresql://u:pw-77@h/d?sslmode=prefer&channel_binding=prefer"
                                 << "h" << -1
                                 << QStringList{"sslmode='prefer'", "channel_binding='prefer'"}
                                 << secure;
    }
    void serversAndDefaults()
    {
        QFETCH(QString, location);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        {
            const QSqlDatabase db = DatabaseConnection::add(QStringLiteral("servers"), location);
            QCOMPARE(db.hostName(), host);
            QCOMPARE(db.port(), port);
            const QString options = db.connectOptions();
            for (const QString& option : present)
                QVERIFY2(options.contains(option), qPrintable(options));
            for (const QString& option : absent)
                QVERIFY2(!options.contains(option), qPrintable(options));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("servers"));
    }

    // A URL that relaxes the protection is said once, with its password masked.
    void relaxedUrlIsWarnedOnce()
    {
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg)
                    warnings << text;
            });
        const QString location = QStringLiteral("postgresql://u:Tajne-5@h/d?sslmode=disable");
        for (int i = 0; i < 2; ++i) {
            DatabaseConnection::add(QStringLiteral("relaxed"), location);
            QSqlDatabase::removeDatabase(QStringLiteral("relaxed"));
        }
        qInstallMessageHandler(previous);
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings[0].contains(QStringLiteral("sslmode=disable")));
        QVERIFY(warnings[0].contains(QStringLiteral("postgresql://u:****@h/d")));
        QVERIFY(!warnings[0].contains(QStringLiteral("Tajne-5")));
    }

    // Someone answering at the server's address who asks for the password in clear (a fake
    // server: no TLS, then a clear-text password request) gets nothing unless the URL gave
    // up both TLS and channel binding.
    void clearTextRequestGetsNoPassword_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("sent");
        QTest::newRow("default") << "" << false;
        QTest::newRow("TLS only preferred") << "?sslmode=prefer" << false;
        QTest::newRow("no TLS") << "?sslmode=disable" << false;
        QTest::newRow("nothing required") << "?sslmode=disable&channel_binding=disable" << true;
    }
    void clearTextRequestGetsNoPassword()
    {
        QFETCH(QString, options);
        QFETCH(bool, sent);
        ClearTextServer fake;
        const QByteArray password = "Tajne-8841";
        const QString location = QStringLiteral("postgresql://movexa:%1@127.0.0.1:%2/movexa")
                                     .arg(QString::fromLatin1(password))
                                     .arg(fake.serverPort()) +
                                 options;
        QThread* attempt = QThread::create([location] {
            try {
                DatabaseConnection::open(QStringLiteral("fake"), location);
            } catch (const std::exception&) {
            }
            QSqlDatabase::removeDatabase(QStringLiteral("fake"));
        });
        attempt->start();
        QTRY_VERIFY_WITH_TIMEOUT(attempt->isFinished(), 20000);
        delete attempt;
        QVERIFY(fake.connections > 0);
        QCOMPARE(fake.received.contains(password), sent);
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
