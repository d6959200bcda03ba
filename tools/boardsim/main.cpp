// movexa-boardsim: receiver boards on a simulated USB bus for the dispatcher and the setup
// tool (run them with MOVEXA_USB_SIM=<name>). Scripted through stdin or the control socket;
// type "help" for the commands.

#include "BoardSimControl.h"
#include "BoardSimControlServer.h"
#include "BoardSimulator.h"
#include "BuildVersion.h"
#include "UsbSimProtocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

// Flushes once after all the lines, so a reader on a pipe gets a command's whole answer without
// waiting for the stdio buffer to fill.
void print(const QStringList& lines)
{
    for (const QString& line : lines)
        std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool addDevices(BoardSimulator& simulator, const QCommandLineParser& parser)
{
    // Serials given with --board take precedence. Only when there are none does --boards N add the
    // numbered serials 1 to N; a count of 0 or a non-number (toInt gives 0) adds no boards.
    QStringList boards = parser.values(QStringLiteral("board"));
    if (boards.isEmpty()) {
        const int count = parser.value(QStringLiteral("boards")).toInt();
        for (int number = 1; number <= count; ++number)
            boards << BoardSimulator::boardSerial(number);
    }
    bool ok = true;
    for (const QString& serial : boards)
        ok = simulator.addBoard(serial) && ok;
    for (const QString& device : parser.values(QStringLiteral("device"))) {
        const qsizetype colon = device.indexOf(u':');
        // The device splits at its first colon, so "A:B:C" gives serial "A" and description "B:C".
        // A missing colon or an empty serial (":x") fails without calling addDevice.
        ok = colon > 0 && simulator.addDevice(device.left(colon), device.mid(colon + 1)) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    // --version is answered before the application object exists.
    if (BuildVersion::printIfAsked(argc, argv, "movexa-boardsim"))
        return 0;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("movexa-boardsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Receiver-board simulator on a local socket."));
    parser.addHelpOption();
    const QString defaultName =
        qEnvironmentVariable("MOVEXA_USB_SIM", UsbSimProtocol::DefaultServerName);
    parser.addOptions({
        {QStringLiteral("name"), QStringLiteral("Socket name of the bus (MOVEXA_USB_SIM)."),
         QStringLiteral("name"), defaultName},
        {QStringLiteral("boards"), QStringLiteral("Number of boards HLV0001… (default 1)."),
         QStringLiteral("count"), QStringLiteral("1")},
        {QStringLiteral("board"), QStringLiteral("A board with this serial (repeatable)."),
         QStringLiteral("serial")},
        {QStringLiteral("device"), QStringLiteral("Another device, SERIAL:DESCRIPTION."),
         QStringLiteral("device")},
        {QStringLiteral("control"), QStringLiteral("Control socket name (default <name>-control)."),
         QStringLiteral("name")},
    });
    // Exits the program on --help or on an unknown option.
    parser.process(app);

    BoardSimulator simulator;
    // Bad devices end the program with 2, a bus that can't listen with 1.
    if (!addDevices(simulator, parser)) {
        std::fprintf(stderr, "movexa-boardsim: bad or repeated device\n");
        return 2;
    }
    const QString name = parser.value(QStringLiteral("name"));
    if (!simulator.listen(name)) {
        std::fprintf(stderr, "movexa-boardsim: cannot listen on %s: %s\n", qPrintable(name),
                     qPrintable(simulator.errorString()));
        return 1;
    }
    BoardSimControl control(simulator);
    BoardSimControlServer controlServer(control);
    const QString controlName = parser.isSet(QStringLiteral("control"))
                                    ? parser.value(QStringLiteral("control"))
                                    : name + QStringLiteral("-control");
    // A missing control socket is only reported; stdin scripting still works.
    if (!controlServer.listen(controlName))
        std::fprintf(stderr, "movexa-boardsim: no control socket: %s\n",
                     qPrintable(controlServer.errorString()));
    QObject::connect(&controlServer, &BoardSimControlServer::quitRequested, &app,
                     &QCoreApplication::quit);

    // stdin: one command a line; the program keeps running when stdin ends
    QByteArray input;
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    // Partial lines stay in input across activations, so a command split over two reads runs once
    // its '\n' arrives.
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // On end of file or a read error the notifier is switched off. The program keeps serving
        // the bus and the control socket.
        if (count <= 0) {
            stdinNotifier.setEnabled(false);
            return;
        }
        input.append(chunk, count);
        qsizetype end;
        while ((end = input.indexOf('\n')) >= 0) {
            // The executed text excludes the '\n'. Each line's answer is printed before the next
            // line runs.
            print(control.execute(QString::fromUtf8(input.left(end))));
            input.remove(0, end + 1);
            // A quit given on stdin is noticed by asking control after each line; the control
            // socket reports it through quitRequested instead.
            if (control.quitRequested())
                QCoreApplication::quit();
        }
    });

    // The banner comes first, then the answer of "list", which shows the devices on the bus.
    print({QStringLiteral("movexa-boardsim on %1, control %2").arg(name, controlName)});
    print(control.execute(QStringLiteral("list")));
    return app.exec();
}
