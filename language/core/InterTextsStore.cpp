/*
 * Reads and changes the InterTexts rows of one database connection for the translation editor.
 * Reads use forward-only prepared queries built by prepared(). Any refused prepare or exec becomes
 * a std::runtime_error carrying the driver's text, through throwSqlError. Changes that touch
 * several rows (CopyMissing, ImportCsv) run inside InTransaction, so a throw rolls all of them
 * back. Where a language holds several rows of one ControlName, languageTexts keeps the first row
 * met and CopyMissing takes the lowest Id. ImportCsv validates the whole parsed file before its
 * transaction starts, so a bad line leaves the database untouched.
 */
#include "InterTextsStore.h"

#include "LiftGlobal.h"
#include "TextsCsv.h"

#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

// The column order is fixed. ExportCsv writes every record in this shape, and ImportCsv compares
// its first record with these names joined by commas, ignoring case. ImportCsv then reads fields 3
// and 4 as the target texts.
const QStringList csvHeader = {QStringLiteral("ControlName"), QStringLiteral("SourceDisplayName"),
                               QStringLiteral("SourceHint"), QStringLiteral("TargetDisplayName"),
                               QStringLiteral("TargetHint")};

// Turns a driver refusal into the exception type the callers and the window catch, keeping the
// database's own message.
[[noreturn]] void throwSqlError(const QSqlQuery& query)
{
    throw std::runtime_error(query.lastError().text().toStdString());
}

void execOrThrow(QSqlQuery& query)
{
    if (!query.exec())
        throwSqlError(query);
}

// Forward-only because every caller walks the result once. A statement the driver cannot prepare
// throws here, before any value is bound.
QSqlQuery prepared(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throwSqlError(query);
    return query;
}

// Display name and hint of one control in one language. The value-initialised form, two empty
// strings, is what QMap::value returns for a name the language lacks.
struct Texts
{
    QString displayName;
    QString hint;
};

// ControlName -> texts of one language, first row of each name.
QMap<QString, Texts> languageTexts(const QSqlDatabase& db, int language)
{
    QSqlQuery query = prepared(db, QStringLiteral("SELECT ControlName, DisplayName, Hint FROM "
                                                  "InterTexts WHERE IdLanguage = ?"));
    query.addBindValue(language);
    execOrThrow(query);
    QMap<QString, Texts> texts;
    while (query.next()) {
        const QString name = query.value(0).toString();
        // Only the first row of a repeated ControlName counts. Without an ORDER BY, which row
        // comes first is up to the database.
        if (!texts.contains(name))
            texts.insert(name, {query.value(1).toString(), query.value(2).toString()});
    }
    return texts;
}

} // namespace

// QSqlDatabase is a handle, so the store works on the same connection as the caller.
InterTextsStore::InterTextsStore(const QSqlDatabase& db) : db_(db) {}

// The parameter is named (:IdLang), unlike the positional ? used elsewhere, because the window
// sets it by that name through SqlDataSet::setParameter.
QString InterTextsStore::TextsStatement()
{
    return QStringLiteral("SELECT IdLanguage, ControlName, DisplayName, Hint\nFROM InterTexts\n"
                          "WHERE IdLanguage= :IdLang");
}

// Runs a statement without parameters and maps column 0 to id and column 1 to name, in the order
// the database returns them.
QList<InterTextsStore::Language> InterTextsStore::languages(const QString& statement)
{
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    if (!query.exec(statement))
        throwSqlError(query);
    QList<Language> list;
    while (query.next())
        list.append({query.value(0).toInt(), query.value(1).toString()});
    return list;
}

QList<InterTextsStore::Language> InterTextsStore::SourceLanguages()
{
    // The join with InterTexts limits the list to languages that own at least one text row.
    // DISTINCT folds the one-row-per-text result back to one row per language.
    return languages(QStringLiteral(
        "SELECT DISTINCT InterLngs.IdLanguage, InterLngs.LanguageName FROM InterLngs INNER JOIN "
        "InterTexts ON InterLngs.IdLanguage = InterTexts.IdLanguage"));
}

QList<InterTextsStore::Language> InterTextsStore::TargetLanguages()
{
    return languages(QStringLiteral("SELECT InterLngs.IdLanguage, InterLngs.LanguageName FROM "
                                    "InterLngs WHERE IdLanguage <> 0 ORDER BY LanguageName"));
}

// True only when both are chosen, the target is above 0 and it differs from the source. Example:
// source 0 and target 1033 give true, source 5 and target 5 give false, and target 0 is never
// accepted.
bool InterTextsStore::CopyEnabled(std::optional<int> source, std::optional<int> target)
{
    return source && target && *target > 0 && *source != *target;
}

// Exceptions from work pass through after a rollback. A failed commit is rolled back too, and is
// reported with the commit's error text.
void InterTextsStore::InTransaction(QSqlDatabase& db, const std::function<void()>& work)
{
    if (!db.transaction())
        throw std::runtime_error(db.lastError().text().toStdString());
    try {
        work();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // The text is read before rollback, which may set a new last error.
        const std::string text = db.lastError().text().toStdString();
        db.rollback();
        throw std::runtime_error(text);
    }
}

int InterTextsStore::CopyMissing(int source, int target)
{
    int added = 0;
    InTransaction(db_, [&] {
        // The first source row of each control name, when the target has no row of that name;
        // one statement, so that a large language is copied in a moment.
        QSqlQuery query = prepared(
            db_,
            QStringLiteral(
                "INSERT INTO InterTexts (IdLanguage, ControlName, DisplayName, Hint) SELECT ?, "
                "s.ControlName, s.DisplayName, s.Hint FROM InterTexts s WHERE s.IdLanguage = "
                "? AND s.Id = (SELECT MIN(f.Id) FROM InterTexts f WHERE f.IdLanguage = "
                "s.IdLanguage AND f.ControlName = s.ControlName) AND NOT EXISTS (SELECT 1 "
                "FROM InterTexts d WHERE d.IdLanguage = ? AND d.ControlName = s.ControlName)"));
        // The binding order follows the three ? in the statement: target for the inserted
        // IdLanguage, source for the rows read, then target again for the NOT EXISTS check.
        query.addBindValue(target);
        query.addBindValue(source);
        query.addBindValue(target);
        execOrThrow(query);
        // numRowsAffected counts the inserted rows. A driver that cannot tell returns -1, which is
        // returned as it is.
        added = query.numRowsAffected();
    });
    return added;
}

void InterTextsStore::CheckLengths(const QString& controlName, const QString& displayName,
                                   const QString& hint)
{
    // Sizes are counted in QString units. The message names the control, cut to ControlNameLength
    // characters.
    if (controlName.size() > ControlNameLength || displayName.size() > TextLength ||
        hint.size() > TextLength)
        throw std::runtime_error(
            (GetMsg(2002) + QLatin1Char(' ') + controlName.left(ControlNameLength)).toStdString());
}

void InterTextsStore::SaveTexts(int language, const QString& controlName,
                                const QString& displayName, const QString& hint)
{
    // The lengths are checked first, so an oversized text never reaches the database.
    CheckLengths(controlName, displayName, hint);
    // The UPDATE touches every row of that language and name, so duplicates all get the texts. A
    // name with no row changes nothing and does not throw.
    QSqlQuery query = prepared(db_, QStringLiteral("UPDATE InterTexts SET DisplayName = ?, Hint = "
                                                   "? WHERE IdLanguage = ? AND ControlName = ?"));
    query.addBindValue(displayName);
    query.addBindValue(hint);
    query.addBindValue(language);
    query.addBindValue(controlName);
    execOrThrow(query);
}

QByteArray InterTextsStore::ExportCsv(int source, int target)
{
    // Both maps come from languageTexts, so each name appears once per language.
    const QMap<QString, Texts> sourceTexts = languageTexts(db_, source);
    const QMap<QString, Texts> targetTexts = languageTexts(db_, target);
    // The names of both languages are merged, sorted and then deduplicated. A name only one
    // language has gets empty fields for the other. Example: source {A, B} and target {B, C} give
    // the records A, B, C after the header.
    QStringList names = sourceTexts.keys() + targetTexts.keys();
    names.sort();
    names.removeDuplicates();
    QList<QStringList> records = {csvHeader};
    for (const QString& name : names) {
        const Texts from = sourceTexts.value(name);
        const Texts to = targetTexts.value(name);
        records.append({name, from.displayName, from.hint, to.displayName, to.hint});
    }
    return TextsCsv::write(records);
}

int InterTextsStore::ImportCsv(int target, const QByteArray& csv)
{
    // Works in two passes. The first checks every record outside any transaction and throws
    // MalformedCsv with the record's line. The second writes everything inside one transaction.
    QList<TextsCsv::Record> records = TextsCsv::read(csv);
    // A blank line (one empty field) carries nothing.
    records.removeIf([](const TextsCsv::Record& record) {
        return record.fields.size() == 1 && record.fields.first().isEmpty();
    });
    if (records.isEmpty() ||
        records.first()
                .fields.join(QLatin1Char(','))
                .compare(csvHeader.join(QLatin1Char(',')), Qt::CaseInsensitive) != 0)
        throw TextsCsv::MalformedCsv(records.isEmpty() ? 1 : records.first().line,
                                     QStringLiteral("the first line must be ") +
                                         csvHeader.join(QLatin1Char(',')));
    records.removeFirst();
    // Each record needs exactly five fields and a non-blank name. Only the control name and the
    // two target texts (fields 3 and 4) are length-checked, because the source columns are never
    // written.
    for (const TextsCsv::Record& record : std::as_const(records)) {
        if (record.fields.size() != csvHeader.size())
            throw TextsCsv::MalformedCsv(record.line, QStringLiteral("%1 fields instead of %2")
                                                          .arg(record.fields.size())
                                                          .arg(csvHeader.size()));
        const QString& name = record.fields[0];
        if (name.trimmed().isEmpty())
            throw TextsCsv::MalformedCsv(record.line, QStringLiteral("no control name"));
        if (name.size() > ControlNameLength || record.fields[3].size() > TextLength ||
            record.fields[4].size() > TextLength)
            throw TextsCsv::MalformedCsv(record.line, GetMsg(2002) + QLatin1Char(' ') + name);
    }

    // Counts updates and inserts. Rows that stay as they are do not count.
    int changed = 0;
    InTransaction(db_, [&] {
        // Read inside the transaction, so the comparison sees the same state the writes change.
        QMap<QString, Texts> existing = languageTexts(db_, target);
        // Both statements are prepared once and run again for each record. The positional values
        // are bound anew before each exec.
        QSqlQuery update = prepared(db_, QStringLiteral("UPDATE InterTexts SET DisplayName = ?, "
                                                        "Hint = ? WHERE IdLanguage = ? AND "
                                                        "ControlName = ?"));
        QSqlQuery insert = prepared(db_, QStringLiteral("INSERT INTO InterTexts (IdLanguage, "
                                                        "ControlName, DisplayName, Hint) VALUES "
                                                        "(?, ?, ?, ?)"));
        for (const TextsCsv::Record& record : std::as_const(records)) {
            const QString& name = record.fields[0];
            const Texts texts{record.fields[3], record.fields[4]};
            const auto found = existing.constFind(name);
            if (found != existing.constEnd()) {
                // An identical row is skipped without a write, so importing an unchanged exported
                // file returns 0.
                if (found->displayName == texts.displayName && found->hint == texts.hint)
                    continue;
                update.addBindValue(texts.displayName);
                update.addBindValue(texts.hint);
                update.addBindValue(target);
                update.addBindValue(name);
                execOrThrow(update);
            } else {
                // A name missing from the target with both texts empty adds no row. An export
                // lists source-only names with empty target columns, and these are not added back.
                if (texts.displayName.isEmpty() && texts.hint.isEmpty())
                    continue;
                insert.addBindValue(target);
                insert.addBindValue(name);
                insert.addBindValue(texts.displayName);
                insert.addBindValue(texts.hint);
                execOrThrow(insert);
            }
            // Recording the written texts makes a later record of the same name compare against
            // them. A duplicate with equal texts is then skipped, while one with other texts
            // updates again.
            existing.insert(name, texts);
            ++changed;
        }
    });
    return changed;
}
