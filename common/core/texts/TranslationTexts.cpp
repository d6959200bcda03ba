/*
 * Caches the InterTexts rows of the base language and of one display language. Rows are added or
 * repaired in the database and in the cache together, so later lookups in the same object see
 * them. Each Language holds its rows in read order and, for each ControlName, the index of the
 * first such row, which find returns. translateMessages and translateItem go through the cache;
 * append inserts a row and storeDisplayName rewrites one. Every statement goes through Execute,
 * which turns a failed exec into std::runtime_error.
 */
#include "TranslationTexts.h"

#include "LiftGlobal.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

void Execute(QSqlQuery& query)
{
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
}

// An empty text is stored as "", never as NULL.
QString NotNull(const QString& text)
{
    // A null QString is replaced by an empty one before it is bound.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

std::optional<std::size_t> TranslationTexts::Language::find(const QString& key) const
{
    const auto it = firstRow.constFind(key);
    if (it == firstRow.constEnd())
        return std::nullopt;
    return it.value();
}

void TranslationTexts::Language::add(Row row)
{
    // When a ControlName repeats, the first row read stays the one find returns; later ones are
    // kept in rows but never found.
    if (!firstRow.contains(row.controlName))
        firstRow.insert(row.controlName, rows.size());
    rows.push_back(std::move(row));
}

TranslationTexts::TranslationTexts(const QSqlDatabase& db, int languageId)
    : db_(db), languageId_(languageId), base_(load(0)), language_(load(languageId))
{
}

TranslationTexts::Language TranslationTexts::load(int languageId) const
{
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    // Id as well: a repaired row is written back by its key.
    query.prepare(QStringLiteral("SELECT Id, IdLanguage, ControlName, DisplayName, Hint "
                                 "FROM InterTexts WHERE IdLanguage = ?"));
    query.addBindValue(languageId);
    Execute(query);
    Language language;
    while (query.next()) {
        language.add({query.value(0), query.value(2).toString(), query.value(3).toString(),
                      query.value(4).toString()});
    }
    return language;
}

std::optional<TranslationTexts::Row> TranslationTexts::languageRow(const QString& key) const
{
    const auto index = language_.find(key);
    return index ? std::optional<Row>(language_.rows[*index]) : std::nullopt;
}

std::optional<TranslationTexts::Row> TranslationTexts::baseRow(const QString& key) const
{
    const auto index = base_.find(key);
    return index ? std::optional<Row>(base_.rows[*index]) : std::nullopt;
}

std::size_t TranslationTexts::append(const QString& key, const QString& displayName,
                                     const QString& hint)
{
    QSqlQuery query(db_);
    query.prepare(QStringLiteral("INSERT INTO InterTexts (IdLanguage, ControlName, DisplayName, "
                                 "Hint) VALUES (?, ?, ?, ?)"));
    query.addBindValue(languageId_);
    query.addBindValue(NotNull(key));
    query.addBindValue(NotNull(displayName));
    query.addBindValue(NotNull(hint));
    Execute(query);
    // lastInsertId may be invalid when the driver gives no key; storeDisplayName then finds the
    // row by language and name. The new row is the last one, whose index is returned.
    language_.add({query.lastInsertId(), key, displayName, hint});
    return language_.rows.size() - 1;
}

void TranslationTexts::storeDisplayName(Row& row, const QString& displayName)
{
    QSqlQuery query(db_);
    // An id that is invalid or null falls back to matching by language and ControlName, which
    // rewrites every such row of the language.
    if (row.id.isValid() && !row.id.isNull()) {
        query.prepare(QStringLiteral("UPDATE InterTexts SET DisplayName = ? WHERE Id = ?"));
        query.addBindValue(NotNull(displayName));
        query.addBindValue(row.id);
    } else {
        // A driver that gave no new key: the row is known by language and name.
        query.prepare(QStringLiteral("UPDATE InterTexts SET DisplayName = ? "
                                     "WHERE IdLanguage = ? AND ControlName = ?"));
        query.addBindValue(NotNull(displayName));
        query.addBindValue(languageId_);
        query.addBindValue(row.controlName);
    }
    Execute(query);
    // The cached text changes only after the statement succeeded, since Execute throws before this
    // line on failure.
    row.displayName = displayName;
}

void TranslationTexts::translateMessages(const TMsgInfo* table, int count, bool clearList)
{
    if (!table)
        return;
    if (clearList)
        LiftGlobal::MsgList.clear();
    for (int i = 0; i < count; ++i) {
        const QString key = QString::number(table[i].MsgNumber);
        const QString msgText = QString::fromUtf8(table[i].MsgText);
        const std::optional<Row> base = baseRow(key);
        std::optional<std::size_t> index = language_.find(key);
        // A missing row is inserted with the base text, or with the design text when the base has
        // no row.
        if (!index)
            index = append(key, base ? base->displayName : msgText, QString());
        // The reference is taken only after append, which may grow rows and move them.
        Row& row = language_.rows[*index];
        if (row.displayName.trimmed().isEmpty()) {
            // An existing row with a blank text is repaired from the base text when that is not
            // blank, else from the design text.
            const bool baseUsable = base && !base->displayName.trimmed().isEmpty();
            storeDisplayName(row, baseUsable ? base->displayName : msgText);
        }
        LiftGlobal::MsgList.append({row.displayName, table[i].MsgNumber});
    }
}

std::optional<TranslationTexts::Row> TranslationTexts::translateItem(const QString& key,
                                                                     QString defaultText)
{
    // Only one trailing colon is removed: "Name::" becomes "Name:".
    if (defaultText.endsWith(QLatin1Char(':')))
        defaultText.chop(1);
    // A row that is found is returned even when its display text is empty.
    if (const auto index = language_.find(key))
        return language_.rows[*index];
    if (key.trimmed().isEmpty())
        return std::nullopt;
    // For the base language itself there is nothing to copy from, so only the default text can be
    // added.
    const std::optional<Row> base = languageId_ != 0 ? baseRow(key) : std::nullopt;
    if (base)
        append(key, base->displayName, base->hint);
    else if (!defaultText.isEmpty())
        append(key, defaultText, QString());
    // Nothing is returned even after a row was added; a later call on this object finds the new
    // row in the cache.
    return std::nullopt;
}
