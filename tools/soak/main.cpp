// movexa-soak: several dispatchers on loopback addresses sharing one database, with simulated
// receiver boards and a GSM modem, driven by a seeded schedule of calls, SMS, operators' actions
// and faults; at the end it checks that every call arrived exactly once and was alarmed, and
// prints figures as a table and JSON. Exit code 0 when every check held, 1 when one did not,
// 2 for wrong arguments.
//
//   movexa-soak [--engine sqlite|postgresql] [--workstations N] [--duration S] [--seed N]
//               [--root DIR] [--json FILE] [--drain S] [--keep] [--movexa PATH]
//
// On postgresql the run starts a throwaway server of its own; without the server binaries it
// says "skipped" and ends with 3.
#include "BuildVersion.h"
#include "DispatcherMessages.h"
#include "LiftGlobal.h"
#include "PostgresServer.h"
#include "SoakRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (BuildVersion::printIfAsked(argc, argv, "movexa-soak"))
        return 0;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("movexa-soak"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the dispatchers under load and faults and checks nothing is lost."));
    parser.addHelpOption();
    const QCommandLineOption engineOption(
        QStringLiteral("engine"),
        QStringLiteral("sqlite (default) or postgresql (a throwaway server of the run)."),
        QStringLiteral("engine"), QStringLiteral("sqlite"));
    const QCommandLineOption workstationsOption(QStringLiteral("workstations"),
                                                QStringLiteral("Dispatchers (default 3)."),
                                                QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption durationOption(QStringLiteral("duration"),
                                            QStringLiteral("Seconds of schedule (default 120)."),
                                            QStringLiteral("seconds"), QStringLiteral("120"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the schedule (default 1)."),
                                        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption rootOption(
        QStringLiteral("root"), QStringLiteral("Folder of the run (default: a temporary one)."),
        QStringLiteral("dir"));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Write the figures as JSON to this file."),
                                        QStringLiteral("file"));
    const QCommandLineOption drainOption(
        QStringLiteral("drain"),
        QStringLiteral("Seconds allowed after the schedule for everything to come in."),
        QStringLiteral("seconds"), QStringLiteral("120"));
    const QCommandLineOption keepOption(
        QStringLiteral("keep"), QStringLiteral("Keep the run's folder also when it passed."));
    const QCommandLineOption historyOption(
        QStringLiteral("history"),
        QStringLiteral("Resolved calls of the 30 days before the run, written first (default "
                       "%1): the lists are as long as on any day of a centre.")
            .arg(SoakOptions().history),
        QStringLiteral("calls"), QString::number(SoakOptions().history));
    const QCommandLineOption movexaOption(QStringLiteral("movexa"),
                                          QStringLiteral("The dispatcher program."),
                                          QStringLiteral("path"), QStringLiteral(MOVEXA_EXE));
    parser.addOptions({engineOption, workstationsOption, durationOption, seedOption, rootOption,
                       jsonOption, drainOption, keepOption, historyOption, movexaOption});
    parser.process(app);

    SoakOptions options;
    bool ok = true;
    bool valid = true;
    options.workstations = parser.value(workstationsOption).toInt(&ok);
    valid = valid && ok && options.workstations >= 1 && options.workstations <= 9;
    options.durationMs = parser.value(durationOption).toLongLong(&ok) * 1000;
    valid = valid && ok && options.durationMs >= 30000;
    options.drainMs = parser.value(drainOption).toLongLong(&ok) * 1000;
    valid = valid && ok && options.drainMs >= 0;
    options.seed = parser.value(seedOption).toUInt(&ok);
    valid = valid && ok;
    options.history = parser.value(historyOption).toInt(&ok);
    valid = valid && ok && options.history >= 0;
    options.engine = parser.value(engineOption);
    valid = valid && (options.engine == QLatin1String("sqlite") ||
                      options.engine == QLatin1String("postgresql"));
    if (!valid) {
        std::fprintf(stderr, "movexa-soak: sqlite or postgresql, 1 to 9 workstations, at least 30 "
                             "seconds, a whole seed, a history of 0 calls or more\n");
        return 2;
    }
    if (options.engine == QLatin1String("postgresql") && PostgresServer::binaries().isEmpty()) {
        std::printf("[soak] skipped: no PostgreSQL server binaries (or no postgres account)\n");
        return 3;
    }
    options.program = parser.value(movexaOption);
    QTemporaryDir temporary(QDir::temp().filePath(QStringLiteral("movexa-soak-XXXXXX")));
    options.root = parser.isSet(rootOption) ? parser.value(rootOption) : temporary.path();
    temporary.setAutoRemove(false);

    // This process prepares the database as the first workstation.
    qputenv("MOVEXA_COMPUTERNAME", "PC1");
    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);

    std::printf("[soak] %d dispatchers on %s, %lld s, seed %u, folder %s\n", options.workstations,
                qPrintable(options.engine), options.durationMs / 1000, options.seed,
                qPrintable(options.root));
    std::fflush(stdout);
    // Ctrl+C or a kill ends the run the normal way: no dispatcher, server or mount is left.
    std::signal(SIGINT, [](int) { SoakRun::requestStop(); });
    std::signal(SIGTERM, [](int) { SoakRun::requestStop(); });
    SoakFigures figures;
    {
        SoakRun run(options);
        figures = run.run();
    }
    std::printf("%s", qPrintable(figures.table()));
    const QByteArray json = QJsonDocument(figures.toJson()).toJson();
    if (parser.isSet(jsonOption)) {
        QFile file(parser.value(jsonOption));
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
            std::fprintf(stderr, "movexa-soak: cannot write %s\n",
                         qPrintable(parser.value(jsonOption)));
    } else {
        std::printf("%s", json.constData());
    }
    const bool passed = figures.failures.isEmpty();
    if (passed && !parser.isSet(keepOption) && !parser.isSet(rootOption))
        QDir(options.root).removeRecursively();
    else
        std::printf("[soak] the run's folder (outputs of each dispatcher): %s\n",
                    qPrintable(options.root));
    return passed ? 0 : 1;
}
