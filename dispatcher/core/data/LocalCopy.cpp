/*
 * Keeps this workstation's lines and settings in a JSON file. The constructor reads the file once,
 * and each setter writes the whole file back only when what it holds has changed. Rows travel as
 * JSON objects keyed by field name, converted both ways by the two helpers. The file is one
 * object: a "lines" array and a "settings" object of strings. Writing goes through QSaveFile, so a
 * write that fails leaves the earlier file in place.
 */
#include "LocalCopy.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlField>

namespace {

// Each field becomes a member named after it; a second field of the same name would overwrite the
// first.
QJsonObject rowObject(const QSqlRecord& row)
{
    QJsonObject object;
    for (int i = 0; i < row.count(); ++i)
        object.insert(row.fieldName(i), QJsonValue::fromVariant(row.value(i)));
    return object;
}

// Field order follows the JSON object's iteration order, not necessarily the order the record had
// when it was saved.
QSqlRecord rowRecord(const QJsonObject& object)
{
    QSqlRecord row;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QVariant value = it.value().toVariant();
        QSqlField field(it.key(), value.metaType());
        field.setValue(value);
        row.append(field);
    }
    return row;
}

} // namespace

// A missing or unreadable file leaves both lines and settings empty.
LocalCopy::LocalCopy(const QString& path) : path_(path)
{
    load();
}

void LocalCopy::load()
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A damaged copy is only a copy: the database's rows replace it at the next reading.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // A missing "lines" member reads as an empty array, and the loop adds nothing.
    for (const QJsonValue& row : root.value(QStringLiteral("lines")).toArray())
        lines_ << rowRecord(row.toObject());
    const QJsonObject settings = root.value(QStringLiteral("settings")).toObject();
    // A setting stored as anything but a string comes back empty.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        settings_.insert(it.key(), it.value().toString());
}

void LocalCopy::save() const
{
    // A default-constructed copy has no path and keeps nothing on disk.
    if (path_.isEmpty())
        return;
    QJsonArray lines;
    for (const QSqlRecord& row : lines_)
        lines.append(rowObject(row));
    QJsonObject settings;
    for (auto it = settings_.begin(); it != settings_.end(); ++it)
        settings.insert(it.key(), it.value());
    QSaveFile file(path_);
    // A file that cannot be opened is skipped quietly, and the copy in memory stays as it is.
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("lines"), lines},
                                         {QStringLiteral("settings"), settings}})
                   .toJson());
    file.commit();
}

void LocalCopy::setLines(const QList<QSqlRecord>& rows)
{
    // Old and new rows are compared in their JSON form, so reading the same rows again writes
    // nothing; lines_ is replaced either way.
    QJsonArray before;
    for (const QSqlRecord& row : lines_)
        before.append(rowObject(row));
    QJsonArray after;
    for (const QSqlRecord& row : rows)
        after.append(rowObject(row));
    lines_ = rows;
    if (before != after)
        save();
}

void LocalCopy::setSetting(const QString& key, const QString& value)
{
    // An unchanged value returns before any write. A missing key reads as empty, so an empty value
    // for an unknown key writes nothing either.
    if (settings_.value(key) == value)
        return;
    // An empty value removes the key, so an empty setting and an unknown one are kept the same
    // way.
    if (value.isEmpty())
        settings_.remove(key);
    else
        settings_.insert(key, value);
    save();
}
