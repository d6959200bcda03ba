/*
 * Helpers for the health tests: one sends a request over a new loopback TCP connection and
 * collects the answer until the server closes; the other pipes a text through promtool check
 * metrics and returns its merged output as a complaint.
 */
#include "fixture_health.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTest>

QByteArray httpExchange(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return {};
    socket.write(request);
    QByteArray answer;
    // The wait's result is ignored: on a timeout whatever has arrived is returned.
    [[maybe_unused]] const bool closed = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    return answer + socket.readAll();
}

QString promtoolComplaints(const QByteArray& text)
{
    QProcess promtool;
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start(QStringLiteral(PROMTOOL), {QStringLiteral("check"), QStringLiteral("metrics")});
    promtool.write(text);
    promtool.closeWriteChannel();
    if (!promtool.waitForFinished(20000))
        return QStringLiteral("promtool did not finish");
    const QString said = QString::fromUtf8(promtool.readAll()).trimmed();
    // An empty result means exit code 0 and no output; anything else is reported with the exit
    // code.
    if (promtool.exitCode() == 0 && said.isEmpty())
        return {};
    return QStringLiteral("exit %1: %2").arg(promtool.exitCode()).arg(said);
}
