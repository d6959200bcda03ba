/*
 * Edits note cells with a line editor limited to maxLength and, after a refused save, reopens the
 * editor with the refused text. keepRefusedText stores the index and text; the next setEditorData
 * on that index uses them once.
 */
#include "NoteCellDelegate.h"

#include <QLineEdit>

NoteCellDelegate::NoteCellDelegate(int maxLength, QObject* parent)
    : DbGridDelegate(parent), maxLength_(maxLength)
{
}

void NoteCellDelegate::keepRefusedText(const QModelIndex& index, const QString& text)
{
    refusedIndex_ = index;
    refusedText_ = text;
}

QWidget* NoteCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QWidget* editor = DbGridDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setMaxLength(maxLength_);
    return editor;
}

void NoteCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && refusedIndex_.isValid() && refusedIndex_ == index) {
        line->setText(refusedText_);
        // Cleared so that only the first reopen shows the refused text; later edits load the
        // stored value.
        refusedIndex_ = QPersistentModelIndex();
        refusedText_.clear();
        return;
    }
    DbGridDelegate::setEditorData(editor, index);
}
