/*
 * Copies an SQLite database file into a PostgreSQL database in one transaction on the target.
 * Run() checks both locations and opens the source read-only and the target under connection names
 * unique to this object. It then creates missing tables, and checks or clears the target. Next it
 * copies every schema table column by column, resets the key sequences and compares row counts
 * before committing. Every failure goes through fail(), which throws; Run() catches it, rolls the
 * target back and rethrows, so a failed run leaves the target as it was. Source tables unknown to
 * the schema are collected in skipped_ and not copied.
 */
#include "DatabaseMigration.h"

#include "DatabaseConnection.h"
#include "DatabaseSchema.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <stdexcept>

namespace {

// Progress is reported after every 50000 rows of a table, for example at 50000 and 100000.
constexpr int progressEveryRows = 50000;

// The exception unwinds to Run(), whose catch block rolls the transaction back.
[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// Case-insensitive lookup returning the name as the database spells it, or an empty string when
// absent.
QString storedName(const QStringList& present, const QString& table)
{
    for (const QString& name : present) {
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

// A source value as the target column takes it: yes/no columns as booleans (SQLite keeps 0/1),
// NULL as a NULL of the column's type.
QVariant targetValue(const QVariant& value, const QSqlField& column)
{
    // A null becomes a null of the column's type, so the bound parameter has that type.
    if (value.isNull())
        return QVariant(column.metaType());
    if (column.metaType().id() == QMetaType::Bool) {
        // Among strings, only "TRUE" in any case, "1" and "-1" are true. "yes" or "0" give false,
        // and any other non-null value is true when it is nonzero as a number.
        if (value.metaType().id() == QMetaType::QString)
            return value.toString().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
                   value.toString() == QLatin1String("1") ||
                   value.toString() == QLatin1String("-1");
        return value.toLongLong() != 0;
    }
    return value;
}

} // namespace

// Qt keeps connections in a process-wide registry by name, so random suffixes keep two migrations
// from sharing a connection.
DatabaseMigration::DatabaseMigration(Options options, Progress progress)
    : options_(std::move(options)), progress_(std::move(progress)),
      sourceConnection_(QStringLiteral("MigrationSource-") +
                        QUuid::createUuid().toString(QUuid::Id128)),
      targetConnection_(QStringLiteral("MigrationTarget-") +
                        QUuid::createUuid().toString(QUuid::Id128))
{
}

DatabaseMigration::~DatabaseMigration()
{
    for (const QString& name : {sourceConnection_, targetConnection_}) {
        {
            // The handle lives in its own scope so that it is destroyed before removeDatabase(),
            // which Qt requires when no handle to the connection may remain.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        if (QSqlDatabase::contains(name))
            QSqlDatabase::removeDatabase(name);
    }
}

void DatabaseMigration::execTarget(const QString& statement, const QVariantList& values)
{
    // Without values the statement runs directly. With values it is prepared, and the values are
    // bound in order to its "?" marks.
    QSqlQuery query(QSqlDatabase::database(targetConnection_, false));
    const bool prepared = values.isEmpty() || query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!prepared || !(values.isEmpty() ? query.exec(statement) : query.exec()))
        fail(DatabaseConnection::maskSecrets(query.lastError().text(), options_.to) +
             QStringLiteral(" [") + statement + QLatin1Char(']'));
}

QList<DatabaseMigration::TableCount> DatabaseMigration::Run()
{
    if (!QFileInfo(options_.from).isFile())
        fail(QStringLiteral("Zdrojová databáze neexistuje: ") + options_.from);
    if (!DatabaseConnection::isUrl(options_.to))
        fail(QStringLiteral("Cíl musí být adresa postgresql://…"));
    // The source is opened read-only: a mistake here must never touch the centre's file.
    {
        QSqlDatabase source =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sourceConnection_);
        // The handle is scoped so that it is only held while opening; later code fetches the
        // connection by name.
        source.setDatabaseName(options_.from);
        source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!source.open())
            fail(QStringLiteral("Zdrojovou databázi nelze otevřít: ") + source.lastError().text());
    }
    try {
        DatabaseConnection::open(targetConnection_, options_.to);
    } catch (const std::exception& error) {
        // Any exception from opening is rethrown with the target's display location and the
        // original message.
        fail(QStringLiteral("Cílovou databázi %1 nelze otevřít: %2")
                 .arg(DatabaseConnection::displayLocation(options_.to),
                      QString::fromUtf8(error.what())));
    }
    QSqlDatabase target = QSqlDatabase::database(targetConnection_, false);
    if (DatabaseConnection::dialect(target) != DatabaseConnection::Dialect::PostgreSQL)
        fail(QStringLiteral("Cíl musí být databáze PostgreSQL."));

    // Everything after BEGIN, schema creation and deletes included, runs inside this transaction,
    // which PostgreSQL can roll back whole.
    execTarget(QStringLiteral("BEGIN"));
    try {
        DatabaseSchema::CreateMissing(target,
                                      [this](const QString& statement) { execTarget(statement); });
        // The check runs after CreateMissing(), so that every schema table exists to be queried.
        checkTargetEmpty();
        const QStringList present =
            QSqlDatabase::database(sourceConnection_, false).tables(QSql::Tables);
        for (const QString& name : present) {
            bool known = false;
            for (const DatabaseSchema::Table& table : DatabaseSchema::tables())
                known = known || name.compare(table.name, Qt::CaseInsensitive) == 0;
            // SQLite's own sqlite_ tables are ignored rather than reported as skipped.
            if (!known && !name.startsWith(QLatin1String("sqlite_")))
                skipped_ << name;
        }
        for (const DatabaseSchema::Table& table : DatabaseSchema::tables())
            copyTable(table.name);
        // Sequences are set only after all rows are in, because they are set from the copied
        // maximum keys.
        setCounters();
        const QList<TableCount> counts = countRows();
        for (const TableCount& count : counts) {
            // Any difference in a table's row count fails the run before COMMIT, so nothing is
            // kept.
            if (count.source != count.target)
                fail(QStringLiteral("Počet řádků tabulky %1 nesouhlasí: zdroj %2, cíl %3.")
                         .arg(count.table)
                         .arg(count.source)
                         .arg(count.target));
        }
        execTarget(QStringLiteral("COMMIT"));
        return counts;
    } catch (...) {
        // ROLLBACK runs through a plain query whose result is ignored, so that the original
        // exception is the one rethrown.
        QSqlQuery rollback(target);
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void DatabaseMigration::checkTargetEmpty()
{
    QSqlDatabase target = QSqlDatabase::database(targetConnection_, false);
    QStringList holding;
    for (const DatabaseSchema::Table& table : DatabaseSchema::tables()) {
        QSqlQuery query(target);
        // A table whose query fails counts as empty here.
        if (query.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table.name)) && query.next())
            holding << table.name;
    }
    if (holding.isEmpty())
        return;
    // Without replace, the run fails listing the tables that hold data; the rollback leaves them
    // untouched.
    if (!options_.replace)
        fail(QStringLiteral("Cílová databáze už obsahuje data (%1). Nic se nezměnilo; "
                            "s volbou --replace se tyto tabulky nejprve vyprázdní.")
                 .arg(holding.join(QStringLiteral(", "))));
    for (const QString& table : holding) {
        if (progress_)
            progress_(QStringLiteral("Vyprazdňuje se %1").arg(table));
        // The deletes happen inside the transaction, so they are undone if a later step fails.
        execTarget(QStringLiteral("DELETE FROM %1").arg(table));
    }
}

void DatabaseMigration::copyTable(const QString& table)
{
    QSqlDatabase source = QSqlDatabase::database(sourceConnection_, false);
    QSqlDatabase target = QSqlDatabase::database(targetConnection_, false);
    const QString sourceName = storedName(source.tables(QSql::Tables), table);
    // A schema table missing from the source is left empty in the target, and its count is then
    // checked against the source count's initial value.
    if (sourceName.isEmpty()) {
        if (progress_)
            progress_(QStringLiteral("%1: ve zdroji chybí, zůstává prázdná").arg(table));
        return;
    }
    const QSqlRecord sourceColumns = source.record(sourceName);
    // If the target table is missing, the record is empty and the first source column fails below.
    const QSqlRecord targetColumns = target.record(storedName(target.tables(QSql::Tables), table));
    // The columns both sides have; a column only the source has would be lost, so it stops the
    // move.
    QStringList columns;
    QList<QSqlField> fields;
    for (int i = 0; i < sourceColumns.count(); ++i) {
        const QString name = sourceColumns.fieldName(i);
        const int at = targetColumns.indexOf(name);
        // Columns only the target has are not in the insert, so they get their defaults.
        if (at < 0)
            fail(QStringLiteral("Sloupec %1.%2 zdroje nemá v cíli obdobu.").arg(table, name));
        columns << name;
        fields << targetColumns.field(at);
    }
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery insert(target);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        fail(insert.lastError().text());
    QSqlQuery read(source);
    // Forward-only reading does not keep the rows already read.
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2")
                       .arg(columns.join(QStringLiteral(", ")), sourceName)))
        fail(QStringLiteral("%1: %2").arg(table, read.lastError().text()));
    qint64 rows = 0;
    while (read.next()) {
        for (qsizetype i = 0; i < columns.size(); ++i)
            insert.bindValue(int(i), targetValue(read.value(int(i)), fields[i]));
        if (!insert.exec())
            fail(QStringLiteral("%1, řádek %2: %3")
                     .arg(table)
                     .arg(rows + 1)
                     .arg(insert.lastError().text()));
        if (++rows % progressEveryRows == 0 && progress_)
            progress_(QStringLiteral("%1: %2 řádků…").arg(table).arg(rows));
    }
    if (progress_)
        progress_(QStringLiteral("%1: %2 řádků").arg(table).arg(rows));
}

void DatabaseMigration::setCounters()
{
    // New keys continue after the highest copied one.
    for (const DatabaseSchema::Table& table : DatabaseSchema::tables()) {
        const QString column = DatabaseSchema::counterColumn(table);
        // Tables without a counter column get no sequence update.
        if (column.isEmpty())
            continue;
        // setval with false makes the next nextval return exactly max + 1: after a highest key of
        // 41 the next is 42, and an empty table starts at 1. Names are lower-cased to match
        // PostgreSQL's folding of unquoted identifiers, since pg_get_serial_sequence takes them as
        // text.
        execTarget(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                  "COALESCE((SELECT max(%2) FROM %1), 0) + 1, false)")
                       .arg(table.name.toLower(), column.toLower()));
    }
}

QList<DatabaseMigration::TableCount> DatabaseMigration::countRows()
{
    QSqlDatabase source = QSqlDatabase::database(sourceConnection_, false);
    QSqlDatabase target = QSqlDatabase::database(targetConnection_, false);
    const QStringList sourceTables = source.tables(QSql::Tables);
    QList<TableCount> counts;
    for (const DatabaseSchema::Table& table : DatabaseSchema::tables()) {
        TableCount count{table.name};
        const QString sourceName = storedName(sourceTables, table.name);
        // A table missing from the source, or whose count query fails, keeps the source count it
        // was initialised with.
        if (!sourceName.isEmpty()) {
            QSqlQuery query(source);
            if (query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(sourceName)) &&
                query.next())
                count.source = query.value(0).toLongLong();
        }
        QSqlQuery query(target);
        // Unlike the source count, a failing target count stops the run.
        if (!query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table.name)) || !query.next())
            fail(query.lastError().text());
        count.target = query.value(0).toLongLong();
        counts << count;
    }
    return counts;
}
