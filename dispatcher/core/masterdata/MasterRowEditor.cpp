/*
 * Holds one master-data row in a value map until Post writes it with a single INSERT or UPDATE
 * built from the configured fields. BeginInsert or BeginEdit must come first; Post without one
 * returns false. A successful Post ends in Cancel, which returns the editor to browsing, and
 * postedKey keeps the written row's key. A database refusal throws before Cancel runs, so what was
 * typed survives.
 */
#include "MasterRowEditor.h"

#include "TDmMain.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

// An empty text is stored as no value, as a cleared data-aware edit does.
QVariant Stored(const QVariant& value)
{
    // Only string values become null; a 0 or false is stored as given.
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return {};
    return value;
}

} // namespace

MasterRowEditor::MasterRowEditor(TDmMain& dataModule, QString table, QString keyField,
                                 QStringList fields)
    : dm_(dataModule), table_(std::move(table)), keyField_(std::move(keyField)),
      fields_(std::move(fields))
{
}

void MasterRowEditor::BeginInsert(const QVariantMap& values)
{
    values_ = values;
    // Key 0 marks a new row until the insert returns the real key.
    key_ = 0;
    mode_ = Mode::Inserting;
}

void MasterRowEditor::BeginEdit(const QSqlRecord& row)
{
    values_.clear();
    for (int i = 0; i < row.count(); ++i)
        values_.insert(row.fieldName(i), row.value(i));
    key_ = row.value(keyField_).toLongLong();
    mode_ = Mode::Editing;
}

void MasterRowEditor::Cancel()
{
    values_.clear();
    key_ = 0;
    mode_ = Mode::Browsing;
}

QVariant MasterRowEditor::value(const QString& field) const
{
    // Field names match without regard to case, which a QVariantMap lookup does not do, hence the
    // linear search; the first match in key order wins.
    for (auto it = values_.cbegin(); it != values_.cend(); ++it) {
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

void MasterRowEditor::setValue(const QString& field, const QVariant& value)
{
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        if (it.key().compare(field, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    }
    // A field not present yet is added under the spelling given here.
    values_.insert(field, value);
}

qint64 MasterRowEditor::key() const
{
    return key_;
}

bool MasterRowEditor::Post()
{
    if (mode_ == Mode::Browsing)
        return false;
    // A refusal returns before Cancel, so the mode and the values stay as they were.
    if (guard_ && !guard_())
        return false;
    QStringList fields;
    QVariantList values;
    for (const QString& field : fields_) {
        // A new row leaves what nobody set to the column's default.
        if (mode_ == Mode::Inserting && !value(field).isValid())
            continue;
        fields << field;
        // An editing post writes every field, so a field that was never set is bound without a
        // value.
        values << Stored(value(field));
    }
    if (mode_ == Mode::Inserting) {
        postedKey_ = insertRow(fields, values);
    } else {
        QStringList assignments;
        for (const QString& field : fields)
            assignments << field + QStringLiteral(" = ?");
        // The key goes last to fill the WHERE placeholder after all SET ones: fields A and B give
        // "UPDATE T SET A = ?, B = ? WHERE Id = ?" with values [a, b, key].
        values << key_;
        dm_.ExecuteSql(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                           .arg(table_, assignments.join(QStringLiteral(", ")), keyField_),
                       values);
        postedKey_ = key_;
    }
    // Cancel does not touch postedKey_, so the key just written outlives the reset.
    Cancel();
    return true;
}

qint64 MasterRowEditor::insertRow(const QStringList& fields, const QVariantList& values)
{
    QStringList marks;
    // One placeholder per field, in the same order as the values.
    for (qsizetype i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    // A row without any value still gets its key.
    const QString statement =
        fields.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(table_, keyField_)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                  .arg(table_, fields.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                       keyField_);
    QSqlQuery query(dm_.ADOConnMain());
    if (!query.prepare(statement))
        throw std::runtime_error(query.lastError().text().toStdString());
    for (const QVariant& value : values)
        query.addBindValue(value);
    // A failed execute, or an insert that returned no key row, is passed to the data module's
    // ConnectionFailed and thrown, so Post never reaches Cancel.
    if (!query.exec() || !query.next()) {
        const QString text = query.lastError().text();
        dm_.ConnectionFailed(text);
        throw std::runtime_error(text.toStdString());
    }
    return query.value(0).toLongLong();
}
