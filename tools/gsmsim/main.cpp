// movexa-gsmsim: a GSM modem on a pseudo-terminal. Prints the terminal's path on its first line,
// then takes script commands on stdin (see GsmSimulatorScript.h; "quit" ends) and prints each
// reply, each received AT command ("<< AT…") and each message sent (">> SMS to <number>: <text>").
#include "BuildVersion.h"
#include "GsmModemSimulator.h"
#include "GsmSimulatorScript.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {
void printLine(const QString& text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[])
{
    if (BuildVersion::printIfAsked(argc, argv, "movexa-gsmsim"))
        return 0;
    QCoreApplication app(argc, argv);
    GsmModemSimulator modem;
    if (!modem.open()) {
        std::fprintf(stderr, "movexa-gsmsim: no pseudo-terminal: %s\n",
                     qPrintable(modem.errorString()));
        return 1;
    }
    GsmSimulatorScript script(modem);
    QObject::connect(&modem, &GsmModemSimulator::commandReceived,
                     [](const QString& command) { printLine(QStringLiteral("<< ") + command); });
    QObject::connect(
        &modem, &GsmModemSimulator::smsSent, [](const QString& number, const QString& text) {
            printLine(QStringLiteral(">> SMS to ") + number + QStringLiteral(": ") + text);
        });
    printLine(modem.portName());

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false); // end of the script: keep the modem running
            return;
        }
        pending.append(buffer, count);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line == u"quit") {
                app.quit();
                return;
            }
            const QString reply = script.execute(line);
            if (!reply.isEmpty())
                printLine(reply);
        }
    });
    return app.exec();
}
