#pragma once

#include "DbGridDelegate.h"

#include <functional>

// The note cell of the service-call and error lists: typed in place, at most as long as the
// column, and, when the database refused what was typed, opened again with that text rather
// than the stored one.
class NoteCellDelegate : public DbGridDelegate
{
    Q_OBJECT

public:
    // keyOf: the key of the record shown in a row (rows move when the list is read again).
    NoteCellDelegate(int maxLength, std::function<qint64(int row)> keyOf, QObject* parent);

    // The next editor opened on that record's note starts with text.
    void keepRefusedText(qint64 key, const QString& text);

    // A note is being typed in a cell.
    bool isEditing() const { return openEditors_ > 0; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    int maxLength_;
    std::function<qint64(int row)> keyOf_;
    mutable qint64 refusedKey_ = 0;
    mutable QString refusedText_;
    mutable int openEditors_ = 0;
};
