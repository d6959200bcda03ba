/*
 * Copies text rows from another SQLite file into the own database, in two steps. readOtherFile
 * opens the file on a uniquely named read-only connection, reads all its InterTexts rows into
 * memory and removes that connection before anything is written. ImportDatabaseFile checks every
 * row's lengths. Then, inside one transaction, it indexes the own rows by language and control
 * name, fills the blank ones and inserts the missing ones, counting both in Result.
 */
#include "TextsImport.h"

#include "InterTextsStore.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

struct ImportedRow
{
    int language;
    QString controlName;
    QString displayName;
    QString hint;
};

[[noreturn]] void throwSqlError(const QSqlError& error)
{
    throw std::runtime_error(error.text().toStdString());
}

std::vector<ImportedRow> readOtherFile(const QString& path)
{
    // The counter gives each connection a new name, so no import reuses a name still registered.
    static std::atomic<int> counter = 0;
    const QString name = QStringLiteral("MovexaLanguageImport%1").arg(++counter);
    std::vector<ImportedRow> rows;
    QSqlError error;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(QFileInfo(path).absoluteFilePath());
        // Read-only: a missing file is an error, not a new empty database.
        other.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!other.open()) {
            error = other.lastError();
        } else {
            QSqlQuery query(other);
            query.setForwardOnly(true);
            if (query.exec(QStringLiteral(
                    "SELECT IdLanguage, ControlName, DisplayName, Hint FROM InterTexts"))) {
                while (query.next())
                    rows.push_back({query.value(0).toInt(), query.value(1).toString(),
                                    query.value(2).toString(), query.value(3).toString()});
            }
            // The error is taken whether exec failed or the reading stopped partway. A valid error
            // throws only after the connection is removed.
            error = query.lastError();
        }
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (error.isValid())
        throwSqlError(error);
    return rows;
}

} // namespace

TextsImport::Result TextsImport::ImportDatabaseFile(QSqlDatabase& own, const QString& path)
{
    const std::vector<ImportedRow> imported = readOtherFile(path);
    // All lengths are checked before the transaction, so an oversized text fails the import
    // without touching the own database.
    for (const ImportedRow& row : imported)
        InterTextsStore::CheckLengths(row.controlName, row.displayName, row.hint);

    Result result;
    InterTextsStore::InTransaction(own, [&] {
        struct OwnRow
        {
            QVariant id;
            bool blank;
        };
        // Own rows of every language by (IdLanguage, ControlName), the first of each.
        QHash<QPair<int, QString>, OwnRow> rows;
        QSqlQuery read(own);
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("SELECT Id, IdLanguage, ControlName, DisplayName FROM "
                                      "InterTexts")))
            throwSqlError(read.lastError());
        while (read.next()) {
            const QPair<int, QString> key{read.value(1).toInt(), read.value(2).toString()};
            if (!rows.contains(key))
                rows.insert(key, {read.value(0), read.value(3).toString().trimmed().isEmpty()});
        }
        // Releases the read result before the writes on the same connection.
        read.finish();

        QSqlQuery update(own);
        QSqlQuery insert(own);
        if (!update.prepare(QStringLiteral("UPDATE InterTexts SET IdLanguage = ?, ControlName = "
                                           "?, DisplayName = ?, Hint = ? WHERE Id = ?")) ||
            !insert.prepare(QStringLiteral("INSERT INTO InterTexts (IdLanguage, ControlName, "
                                           "DisplayName, Hint) VALUES (?, ?, ?, ?) RETURNING Id")))
            throwSqlError(update.lastError().isValid() ? update.lastError() : insert.lastError());
        for (const ImportedRow& row : imported) {
            const QPair<int, QString> key{row.language, row.controlName};
            const auto found = rows.find(key);
            QSqlQuery& statement = found == rows.end() ? insert : update;
            // An own row that already has a display name is kept as it is and counted nowhere.
            if (found != rows.end() && !found->blank)
                continue;
            statement.addBindValue(row.language);
            statement.addBindValue(row.controlName);
            statement.addBindValue(row.displayName);
            statement.addBindValue(row.hint);
            // The update's fifth value is the own row's Id, which selects exactly the row found.
            if (found != rows.end())
                statement.addBindValue(found->id);
            if (!statement.exec())
                throwSqlError(statement.lastError());
            const bool blank = row.displayName.trimmed().isEmpty();
            if (found != rows.end()) {
                // A replaced row stays replaceable only while the imported display name is blank
                // as well.
                found->blank = blank;
                ++result.replaced;
            } else {
                // A later row of the same key may still replace a blank one added here.
                const QVariant id = insert.next() ? insert.value(0) : QVariant();
                insert.finish();
                rows.insert(key, {id, blank});
                ++result.added;
            }
        }
    });
    return result;
}
