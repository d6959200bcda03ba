#pragma once

#include <QStyledItemDelegate>

// Draws the state column of the line list: its own background, a selected cell's colour
// darkened towards blue, the text 2 pixels in from the left and top edges.
class LineStateDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QColor selectedColour(const QColor& colour);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
