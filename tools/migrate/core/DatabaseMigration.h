#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Moves a centre's data from its SQLite file onto a PostgreSQL database: every table of the
// schema with its keys, NULLs, day numbers and texts as they are, the key counters set past
// the highest key, all in one transaction on the target. The source is only read.
class DatabaseMigration
{
public:
    struct TableCount
    {
        QString table;
        qint64 source = 0;
        qint64 target = 0;
    };

    struct Options
    {
        QString from; // SQLite file
        QString to;   // postgresql:// URL
        // A target whose tables already hold rows is refused unless they may be emptied first.
        bool replace = false;
    };

    // Progress lines for the console (the URL's password never appears in them).
    using Progress = std::function<void(const QString& line)>;

    explicit DatabaseMigration(Options options, Progress progress = {});
    ~DatabaseMigration();

    // Runs the move; throws std::runtime_error with a readable reason (nothing is changed on
    // the target then). Returns the row counts of both sides, which are equal.
    QList<TableCount> Run();

    // Tables of the source that are not part of the schema and were left behind.
    QStringList skippedTables() const { return skipped_; }

private:
    void checkTargetEmpty();
    void copyTable(const QString& table);
    void setCounters();
    QList<TableCount> countRows();
    void execTarget(const QString& statement, const QVariantList& values = {});

    Options options_;
    Progress progress_;
    QString sourceConnection_;
    QString targetConnection_;
    QStringList skipped_;
};
