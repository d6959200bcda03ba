#pragma once

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class TDmMain;

// One row of a master-data table (clients, lifts, inspections, object and service types) being
// added or changed. The row is written only by Post, with every value bound; until then it lives
// here, so that "Storno" drops it and a refused post keeps what was typed.
class MasterRowEditor
{
public:
    enum class Mode
    {
        Browsing,
        Inserting,
        Editing,
    };

    // fields: the columns a post writes (the key is never among them).
    MasterRowEditor(TDmMain& dataModule, QString table, QString keyField, QStringList fields);

    // A post the guard refuses writes nothing and stays in editing (the object types' rule that
    // only their "Zapsat" saves).
    void setPostGuard(std::function<bool()> guard) { guard_ = std::move(guard); }

    const QString& table() const { return table_; }
    Mode mode() const { return mode_; }
    bool editing() const { return mode_ != Mode::Browsing; }
    bool inserting() const { return mode_ == Mode::Inserting; }

    // A new row with these values (for example the lift an inspection belongs to).
    void BeginInsert(const QVariantMap& values = {});
    // The row as listed; its fields are the starting values.
    void BeginEdit(const QSqlRecord& row);
    void Cancel();

    QVariant value(const QString& field) const;
    void setValue(const QString& field, const QVariant& value);
    qint64 key() const; // the edited row's key, 0 for a new row

    // Writes the row. False when the guard refused it. Throws std::runtime_error with the
    // database's text when the database refused it; the row then stays in editing as it was.
    // Afterwards postedKey() is the row's key and the editor is browsing.
    bool Post();
    qint64 postedKey() const { return postedKey_; }

private:
    qint64 insertRow(const QStringList& fields, const QVariantList& values);

    TDmMain& dm_;
    QString table_;
    QString keyField_;
    QStringList fields_;
    std::function<bool()> guard_;
    Mode mode_ = Mode::Browsing;
    QVariantMap values_;
    qint64 key_ = 0;
    qint64 postedKey_ = 0;
};
