/*
 * Binds the line edits and memos of a detail panel to field names taken from their "dataField"
 * property, plus combo boxes that show one field and store another. The controls are found once,
 * at construction; Show fills them from a value callback, SetEditable toggles them, and Collect
 * writes them back into a MasterRowEditor. Controls marked "pickerOnly" are shown but never made
 * writable or collected, because their value is set elsewhere.
 */
#include "DataFieldPanel.h"

#include "DbGridDelegate.h"
#include "MasterRowEditor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QString FieldOf(const QWidget* control)
{
    // A control without the property yields an empty string and is ignored.
    return control->property("dataField").toString();
}

} // namespace

DataFieldPanel::DataFieldPanel(QWidget* panel)
{
    // findChildren searches recursively by default, so controls nested in inner widgets of the
    // panel are included too.
    for (QWidget* control : panel->findChildren<QWidget*>()) {
        if (!FieldOf(control).isEmpty() &&
            (qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)))
            edits_ << control;
    }
}

void DataFieldPanel::addLookup(QComboBox* list, const QString& displayField,
                               const QString& keyField)
{
    lookups_.append({list, displayField, keyField});
}

void DataFieldPanel::Show(const std::function<QVariant(const QString& field)>& value)
{
    for (QWidget* control : edits_) {
        const QString field = FieldOf(control);
        // DbFieldText turns the raw value into the text for this field, so Show needs no per-field
        // formatting.
        const QString text = DbFieldText(field, value(field));
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(text);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            memo->setPlainText(text);
    }
    for (const Lookup& lookup : lookups_) {
        const QVariant key = value(lookup.keyField);
        // Items carry their keys as qlonglong, so the key is converted the same way for findData
        // to match; a null key selects nothing.
        int item = key.isNull() ? -1 : lookup.list->findData(key.toLongLong());
        // A key the list does not offer (a removed client) still shows its name.
        if (item < 0 && !value(lookup.displayField).toString().isEmpty()) {
            // Example: key 12 is not among the items but the display field holds a name, so that
            // name is appended with key 12 and selected. With an empty display field, the index
            // stays -1 and the combo shows nothing.
            lookup.list->addItem(value(lookup.displayField).toString(), key.toLongLong());
            item = lookup.list->count() - 1;
        }
        lookup.list->setCurrentIndex(item);
    }
}

void DataFieldPanel::SetEditable(bool editable)
{
    for (QWidget* control : edits_) {
        // The installation date is written by its picker only.
        if (control->property("pickerOnly").toBool())
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setReadOnly(!editable);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            memo->setReadOnly(!editable);
    }
    // Combo boxes have no read-only mode, so they are disabled instead.
    for (const Lookup& lookup : lookups_)
        lookup.list->setEnabled(editable);
}

void DataFieldPanel::Collect(MasterRowEditor& editor) const
{
    for (QWidget* control : edits_) {
        // Picker-only controls are skipped so their typed text never overwrites the value the
        // picker set in the editor.
        if (control->property("pickerOnly").toBool())
            continue;
        const QString field = FieldOf(control);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            editor.setValue(field, edit->text());
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            editor.setValue(field, memo->toPlainText());
    }
    for (const Lookup& lookup : lookups_) {
        const int item = lookup.list->currentIndex();
        // No selection writes a null key; an item added without data also gives an invalid
        // QVariant.
        editor.setValue(lookup.keyField, item < 0 ? QVariant() : lookup.list->itemData(item));
    }
}
