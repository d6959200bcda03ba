#pragma once

#include <QList>
#include <QVariant>

#include <functional>

class MasterRowEditor;
class QComboBox;
class QWidget;

// The data-aware controls of a detail panel: every line edit and memo inside it whose dynamic
// property "dataField" names a field, and look-up lists that show one field and store another.
// In browse state they show the current row read-only; while the row is edited they are
// writable and their texts go into the row when it is posted.
class DataFieldPanel
{
public:
    explicit DataFieldPanel(QWidget* panel);

    // A list that shows displayField and writes keyField; its items carry the keys.
    void addLookup(QComboBox* list, const QString& displayField, const QString& keyField);

    // Shows the values (a field's value by its name).
    void Show(const std::function<QVariant(const QString& field)>& value);
    void SetEditable(bool editable);
    // The texts of the writable controls into the row.
    void Collect(MasterRowEditor& editor) const;

private:
    struct Lookup
    {
        QComboBox* list;
        QString displayField;
        QString keyField;
    };

    QList<QWidget*> edits_;
    QList<Lookup> lookups_;
};
