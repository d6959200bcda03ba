#pragma once

#include "DbGridDelegate.h"

#include <QPersistentModelIndex>

// The note cell of the service-call and error lists: typed in place, at most as long as the
// column, and, when the database refused what was typed, opened again with that text rather
// than the stored one.
class NoteCellDelegate : public DbGridDelegate
{
    Q_OBJECT

public:
    NoteCellDelegate(int maxLength, QObject* parent);

    // The next editor opened on index starts with text.
    void keepRefusedText(const QModelIndex& index, const QString& text);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    int maxLength_;
    mutable QPersistentModelIndex refusedIndex_;
    mutable QString refusedText_;
};
