/*
 * Wraps DbGridDelegate for a note column. It caps the line editor's length and counts the open
 * editors, so isEditing reports typing. After keepRefusedText, the next editor opened on that
 * record's row starts with the kept text; the text is then forgotten, so later openings show the
 * stored value.
 */
#include "NoteCellDelegate.h"

#include <QLineEdit>

NoteCellDelegate::NoteCellDelegate(int maxLength, std::function<qint64(int row)> keyOf,
                                   QObject* parent)
    : DbGridDelegate(parent), maxLength_(maxLength), keyOf_(std::move(keyOf))
{
}

void NoteCellDelegate::keepRefusedText(qint64 key, const QString& text)
{
    refusedKey_ = key;
    refusedText_ = text;
}

QWidget* NoteCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QWidget* editor = DbGridDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setMaxLength(maxLength_);
    // Only a real editor is counted; destroyEditor lowers the count only above zero, so it never
    // goes negative.
    if (editor)
        ++openEditors_;
    return editor;
}

void NoteCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (editor && openEditors_ > 0)
        --openEditors_;
    DbGridDelegate::destroyEditor(editor, index);
}

void NoteCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // The row is mapped to its key when the editor opens, because rows move on a reload; a kept
    // key of 0 means nothing is kept.
    if (line && refusedKey_ > 0 && keyOf_(index.row()) == refusedKey_) {
        line->setText(refusedText_);
        refusedKey_ = 0;
        refusedText_.clear();
        return;
    }
    DbGridDelegate::setEditorData(editor, index);
}
