/*
 * Reads the command line and runs either a restore or a backup, then prints the outcome's message
 * and returns its exit code. Both jobs take the database location from ProgramPaths once
 * ProgramPaths::init has seen the arguments.
 */
#include "BackupCommand.h"
#include "BackupSchedule.h"
#include "BuildVersion.h"
#include "ProgramPaths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// movexa-backup [--home DIR] [--database FILE|URL] [--folder DIR] [--keep N]
// movexa-backup --restore FILE   (only while no program has the database file open)
int main(int argc, char* argv[])
{
    // The version request is answered from the raw argv, before any Qt object is created.
    if (BuildVersion::printIfAsked(argc, argv, "movexa-backup"))
        return 0;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("movexa-backup"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tervolt"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Backs up the dispatcher's database (SQLite online backup, or pg_dump "
                       "for a postgresql:// URL), or restores an SQLite backup."));
    parser.addHelpOption();
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("The data folder."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("The database file or postgresql:// URL."),
                                      QStringLiteral("LOCATION"));
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("Where backups go (default: DATA/Backups)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption keep(QStringLiteral("keep"),
                                  QStringLiteral("How many backups to keep (default 7)."),
                                  QStringLiteral("N"));
    const QCommandLineOption restore(
        QStringLiteral("restore"),
        QStringLiteral("Put this backup in place of the database (no program may have it open)."),
        QStringLiteral("FILE"));
    parser.addOptions({home, database, folder, keep, restore});
    // process() ends the program itself for --help or an unknown option. The values of --home and
    // --database are not read from the parser here; the arguments go to ProgramPaths::init
    // instead.
    parser.process(app);

    ProgramPaths::init(QCoreApplication::arguments());
    const QString location = ProgramPaths::databaseLocation();
    BackupCommand::Outcome outcome;
    // A restore ignores --folder and --keep.
    if (parser.isSet(restore)) {
        outcome = BackupCommand::Restore(ProgramPaths::home(), location, parser.value(restore));
    } else {
        bool ok = true;
        // toInt clears ok for text such as x, and --keep 0 parses but fails the count check. Both
        // cases leave with exit code 2 before anything is written.
        const int count =
            parser.isSet(keep) ? parser.value(keep).toInt(&ok) : BackupSchedule::defaultKeep;
        if (!ok || count < 1) {
            std::fprintf(stderr, "movexa-backup: --keep needs a number of at least 1\n");
            return 2;
        }
        const QString target = parser.isSet(folder)
                                   ? parser.value(folder)
                                   : QDir(ProgramPaths::home()).filePath(QStringLiteral("Backups"));
        outcome = BackupCommand::Backup(location, target, count);
    }
    // Success goes to stdout and any other exit code to stderr, in the local 8-bit encoding.
    std::fprintf(outcome.exitCode == 0 ? stdout : stderr, "%s\n",
                 outcome.message.toLocal8Bit().constData());
    return outcome.exitCode;
}
