// movexa-demo: starts a simulated receiver board pair (emergency and service lines) and a
// simulated GSM modem, prepares the data folder's database for them, starts the dispatcher on
// that folder and places an emergency call, a service call and an error message in turn.
//
//   movexa-demo [--home DIR] [--interval S] [--duration S] [--movexa PATH] [-- MOVEXA ARGS]
//
// Without a display the dispatcher runs offscreen and echoes its event list here. The demo ends
// with the dispatcher (closing its window, Ctrl+C) or after --duration seconds.
#include "BoardSimulator.h"
#include "BuildVersion.h"
#include "DemoDatabase.h"
#include "DemoScenario.h"
#include "DispatcherMessages.h"
#include "GsmModemSimulator.h"
#include "LiftGlobal.h"
#include "ProgramLayout.h"
#include "ProgramPaths.h"
#include "SimBus.h"
#include "TDmMain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {
volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

// The dispatcher beside the demo (installed), else where the build tree puts it.
QString dispatcherProgram()
{
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString beside = folder.filePath(QStringLiteral("Movexa"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QDir::cleanPath(folder.filePath(QStringLiteral(MOVEXA_BUILD_TREE_DISPATCHER)));
}

// An installed demo keeps its own data folder beside the user's everyday one.
QString defaultHome()
{
    const QString named = qEnvironmentVariable("MOVEXA_HOME");
    if (!named.isEmpty() || !ProgramLayout::installed())
        return named;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Movexa-demo"));
}

bool hasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("movexa-demo"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(BuildVersion::text()));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Movexa with simulated devices and calls."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption homeOption(QStringLiteral("home"),
                                        QStringLiteral("Data folder (default: MOVEXA_HOME)."),
                                        QStringLiteral("dir"), defaultHome());
    const QCommandLineOption intervalOption(QStringLiteral("interval"),
                                            QStringLiteral("Seconds between two calls."),
                                            QStringLiteral("seconds"), QStringLiteral("25"));
    const QCommandLineOption durationOption(
        QStringLiteral("duration"), QStringLiteral("Stop after so many seconds (0: never)."),
        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption movexaOption(QStringLiteral("movexa"),
                                          QStringLiteral("The dispatcher program."),
                                          QStringLiteral("path"), dispatcherProgram());
    parser.addOptions({homeOption, intervalOption, durationOption, movexaOption});
    parser.addPositionalArgument(QStringLiteral("args"),
                                 QStringLiteral("Passed to the dispatcher (after --)."));
    parser.process(app);
    const QString home = parser.value(homeOption);
    if (home.isEmpty()) {
        std::fprintf(stderr, "movexa-demo: name the data folder with --home or MOVEXA_HOME\n");
        return 2;
    }
    QDir().mkpath(home);

    // The boards and the modem, for as long as the demo runs.
    SimBus bus;
    bus.simulator().addBoard(DemoDatabase::EmergencyBoard);
    bus.simulator().addBoard(DemoDatabase::ServiceBoard);
    GsmModemSimulator modem;
    if (!modem.open()) {
        std::fprintf(stderr, "movexa-demo: no pseudo-terminal: %s\n",
                     qPrintable(modem.errorString()));
        return 1;
    }

    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
    ProgramPaths::init({QStringLiteral("--home"), home});
    TDmMain dm;
    try {
        dm.OpenDatabase();
        DemoDatabase::prepare(dm, modem.portName());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "movexa-demo: %s\n", error.what());
        return 1;
    }
    DemoScenario::say(
        QStringLiteral("data folder %1, computer %2").arg(home, LiftGlobal::LocalComputerName));
    DemoScenario::say(
        QStringLiteral("boards %1 (emergency line) and %2 (service line) on the simulated bus %3")
            .arg(DemoDatabase::EmergencyBoard, DemoDatabase::ServiceBoard, bus.name()));
    DemoScenario::say(QStringLiteral("GSM modem on COM%1 = %2")
                          .arg(DemoDatabase::ModemPort)
                          .arg(modem.portName()));

    QProcess movexa;
    movexa.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOVEXA_HOME"), home);
    environment.insert(QStringLiteral("MOVEXA_USB_SIM"), bus.name());
    environment.remove(QStringLiteral("MOVEXA_DATABASE"));
    QStringList arguments = parser.positionalArguments();
    if (!hasDisplay()) {
        DemoScenario::say(
            QStringLiteral("no display: the dispatcher runs offscreen and its events follow here"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        arguments.prepend(QStringLiteral("--console-events"));
    }
    movexa.setProcessEnvironment(environment);
    QObject::connect(&movexa, &QProcess::finished, &app, [](int exitCode) {
        DemoScenario::say(QStringLiteral("the dispatcher ended (%1)").arg(exitCode));
        QCoreApplication::exit(exitCode);
    });
    QObject::connect(&movexa, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        std::fprintf(stderr, "movexa-demo: cannot start %s\n", qPrintable(movexa.program()));
        QCoreApplication::exit(1);
    });
    movexa.start(parser.value(movexaOption), arguments);

    const int intervalMs = std::max(5, parser.value(intervalOption).toInt()) * 1000;
    DemoScenario scenario(bus.simulator(), modem, dm);
    // The dispatcher needs a few seconds to open its lines and prepare the boards and the modem.
    scenario.start(10000, intervalMs);

    // Ctrl+C reaches the dispatcher too; a stop signal for the demo alone stops the dispatcher.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &app, [&] {
        if (stopRequested && movexa.state() != QProcess::NotRunning)
            movexa.terminate();
    });
    stopWatch.start(200);
    if (const int duration = parser.value(durationOption).toInt(); duration > 0)
        QTimer::singleShot(duration * 1000, &app, [] { stopRequested = 1; });

    return QCoreApplication::exec();
}
