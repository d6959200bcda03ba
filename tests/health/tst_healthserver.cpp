/*
 * Tests a small HTTP server that answers on loopback with a metrics body supplied by a callback.
 * Before each test, `init` builds a fresh server on a free port with a 300 ms deadline and resets
 * a counter of how often the callback ran. Table-driven tests cover parsing of the listen address
 * and the status line, headers and body for each kind of request. Two further tests check that a
 * silent client and a flooding client delay nobody, and that connections beyond
 * `HealthServer::maxConnections` are closed at once.
 */
#include "fixture_health.h"

#include "HealthServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

class TestHealthServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<HealthServer> server;
    // Counts the body callback's calls, so a test can prove that only well-formed metrics requests
    // asked for the body.
    int asked = 0;

private slots:
    void init()
    {
        asked = 0;
        // The body is 12 bytes long, which is the `Content-Length` that `answers` expects on every
        // 200 answer.
        server = std::make_unique<HealthServer>([this] {
            ++asked;
            return QByteArray("movexa_up 1\n");
        });
        // The silent client in `hostileClientsStallNothing` is dropped after these 300 ms, and
        // that test requires the good answer well inside this deadline.
        server->setTimeoutMs(300);
        // Port 0 lets the system pick a free port; tests read it back through `server->port()`.
        QVERIFY(server->listen({QHostAddress(QHostAddress::LocalHost), 0}));
    }
    void cleanup() { server.reset(); }

    void parseAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::addColumn<int>("port");
        // A bare port listens on IPv4 loopback only; any other host must be a numeric address
        // given with the port.
        QTest::newRow("port alone is loopback") << "9187"
                                                << "127.0.0.1" << 9187;
        QTest::newRow("named address") << "192.168.1.5:9187"
                                       << "192.168.1.5" << 9187;
        QTest::newRow("every address when named") << "0.0.0.0:9187"
                                                  << "0.0.0.0" << 9187;
        QTest::newRow("IPv6 in brackets") << "[::1]:9187"
                                          << "::1" << 9187;
        // Unbracketed IPv6 is refused because the port's colon cannot be told from the address's
        // own colons; host names, port 0 and ports above 65535 are refused too.
        QTest::newRow("IPv6 without brackets") << "::1:9187"
                                               << "" << 0;
        QTest::newRow("host name") << "localhost:9187"
                                   << "" << 0;
        QTest::newRow("port zero") << "127.0.0.1:0"
                                   << "" << 0;
        QTest::newRow("port too large") << "70000"
                                        << "" << 0;
        QTest::newRow("empty") << ""
                               << "" << 0;
    }
    void parseAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto address = HealthServer::parseAddress(text);
        // A row with an empty expected host must be refused, and any other row must parse.
        QCOMPARE(address.has_value(), !host.isEmpty());
        if (address) {
            QCOMPARE(address->host, QHostAddress(host));
            QCOMPARE(int(address->port), port);
        }
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("withBody");
        QTest::newRow("metrics") << QByteArray("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n")
                                 << QByteArray("HTTP/1.0 200 OK") << true;
        // Bare LF line ends and the root path are served the same as CR LF and `/metrics`.
        QTest::newRow("root, bare line ends")
            << QByteArray("GET / HTTP/1.0\n\n") << QByteArray("HTTP/1.0 200 OK") << true;
        // HEAD gets the 200 status and headers but no body.
        QTest::newRow("head") << QByteArray("HEAD /metrics HTTP/1.0\r\n\r\n")
                              << QByteArray("HTTP/1.0 200 OK") << false;
        QTest::newRow("other path")
            << QByteArray("GET /admin HTTP/1.0\r\n\r\n") << QByteArray("HTTP/1.0 404") << false;
        QTest::newRow("post") << QByteArray("POST /metrics HTTP/1.0\r\n\r\n")
                              << QByteArray("HTTP/1.0 405") << false;
        QTest::newRow("garbage") << QByteArray("\x01\x02 x y z\r\n\r\n")
                                 << QByteArray("HTTP/1.0 400") << false;
    }
    void answers()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status);
        QFETCH(bool, withBody);
        const QByteArray answer = httpExchange(server->port(), request);
        // The whole answer is the failure message, so a wrong status shows what came back.
        QVERIFY2(answer.startsWith(status), answer.constData());
        QVERIFY(answer.contains("\r\nConnection: close\r\n"));
        QCOMPARE(answer.endsWith("\r\n\r\nmovexa_up 1\n"), withBody);
        // The body is everything after the first blank line; for error answers it may be empty or
        // a short text.
        const QByteArray body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
        // A 200 answer, HEAD included, advertises the 12 bytes of the metrics text even when it
        // sends none; an error answer must advertise exactly the body it sent.
        const QByteArray length = status.contains("200") ? "12" : QByteArray::number(body.size());
        QVERIFY(answer.contains("\r\nContent-Length: " + length + "\r\n"));
    }

    // A client that connects and says nothing, and one that sends a megabyte, hold nobody up:
    // others are answered meanwhile, the silent one is dropped at its deadline, the flood is
    // refused at the size cap.
    void hostileClientsStallNothing()
    {
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(silent.waitForConnected(2000));
        QTcpSocket flood;
        flood.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(flood.waitForConnected(2000));
        // One megabyte with no line end goes far past any request size the server accepts.
        flood.write(QByteArray(1024 * 1024, 'A'));

        QElapsedTimer answered;
        answered.start();
        QVERIFY(httpExchange(server->port(), "GET /metrics HTTP/1.0\r\n\r\n")
                    .startsWith("HTTP/1.0 200"));
        // 250 ms is below the 300 ms deadline, so the good request was not queued behind the
        // silent or flooding client.
        QVERIFY(answered.elapsed() < 250); // well before the deadline: nobody waited for them

        QByteArray floodAnswer;
        // The comma expression runs on every retry, collecting whatever the flood socket received
        // until the server closes it, so a 431 sent just before the close is not lost.
        QTRY_VERIFY_WITH_TIMEOUT(
            (floodAnswer += flood.readAll(), flood.state() == QAbstractSocket::UnconnectedState),
            3000);
        // The server may either answer 431 or simply close; only the first 100 bytes are shown on
        // failure.
        QVERIFY2(floodAnswer.isEmpty() || floodAnswer.startsWith("HTTP/1.0 431"),
                 floodAnswer.left(100).constData());
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 3000);
        // The silent client is dropped without any answer.
        QCOMPARE(silent.readAll(), QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(server->openConnections(), 0, 3000);
        // Exactly one call: neither hostile client made the server build the body.
        QCOMPARE(asked, 1);
    }

    // More connections than it serves at once are closed right away.
    void connectionsAreCapped()
    {
        server->setTimeoutMs(10000); // none is dropped for its silence meanwhile
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        // Three more sockets than the cap; each connect still succeeds because the system
        // completes the handshake before the server decides.
        for (int i = 0; i < HealthServer::maxConnections + 3; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, server->port());
            QVERIFY(idle.back()->waitForConnected(2000));
        }
        // The server keeps exactly `maxConnections` of them open.
        QTRY_COMPARE_WITH_TIMEOUT(server->openConnections(), HealthServer::maxConnections, 2000);
        const auto closed = [&idle] {
            return std::count_if(idle.begin(), idle.end(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::UnconnectedState;
            });
        };
        // The three over the cap are the ones closed by the server.
        QTRY_COMPARE_WITH_TIMEOUT(closed(), 3, 2000);
    }
};

// A core application without widgets is enough for sockets.
QTEST_GUILESS_MAIN(TestHealthServer)
#include "tst_healthserver.moc"
