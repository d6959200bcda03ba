// movexa-migrate: moves a centre's SQLite database onto a PostgreSQL database.
#include "BuildVersion.h"
#include "DatabaseConnection.h"
#include "DatabaseMigration.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {
void print(FILE* stream, const QString& line)
{
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stream);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("movexa-migrate"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(BuildVersion::text()));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Copies every table of a Movexa SQLite database into a PostgreSQL database, in one "
        "transaction on the target, and prints the row counts of both."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption from(
        QStringLiteral("from"), QStringLiteral("SQLite file (Movexa.db)."), QStringLiteral("file"));
    const QCommandLineOption to(QStringLiteral("to"),
                                QStringLiteral("postgresql://user:password@host:port/name URL; "
                                               "MOVEXA_DATABASE when left out."),
                                QStringLiteral("url"));
    const QCommandLineOption replace(
        QStringLiteral("replace"),
        QStringLiteral("Empty the target's tables first when they already hold rows."));
    parser.addOptions({from, to, replace});
    parser.process(app);

    DatabaseMigration::Options options;
    options.from = parser.value(from);
    options.to = parser.isSet(to) ? parser.value(to) : qEnvironmentVariable("MOVEXA_DATABASE");
    options.replace = parser.isSet(replace);
    if (options.from.isEmpty() || options.to.isEmpty()) {
        print(stderr, QStringLiteral("movexa-migrate: --from FILE and --to URL are needed (see "
                                     "--help)."));
        return 2;
    }
    print(stdout, QStringLiteral("%1 -> %2")
                      .arg(options.from, DatabaseConnection::displayLocation(options.to)));
    DatabaseMigration migration(options, [](const QString& line) { print(stdout, line); });
    try {
        const QList<DatabaseMigration::TableCount> counts = migration.Run();
        for (const QString& table : migration.skippedTables())
            print(stdout, QStringLiteral("Not part of the schema, left behind: %1").arg(table));
        print(stdout, QStringLiteral("%1 %2 %3")
                          .arg(QStringLiteral("Table"), -16)
                          .arg(QStringLiteral("source"), 12)
                          .arg(QStringLiteral("target"), 12));
        for (const DatabaseMigration::TableCount& count : counts)
            print(stdout, QStringLiteral("%1 %2 %3")
                              .arg(count.table, -16)
                              .arg(count.source, 12)
                              .arg(count.target, 12));
        print(stdout, QStringLiteral("Done: every row count is equal."));
    } catch (const std::exception& error) {
        print(stderr, QStringLiteral("movexa-migrate: %1")
                          .arg(DatabaseConnection::maskSecrets(QString::fromUtf8(error.what()),
                                                               options.to)));
        print(stderr, QStringLiteral("Nothing was changed on the target."));
        return 1;
    }
    return 0;
}
