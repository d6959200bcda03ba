/*
 * Paints cells that carry a background colour by hand: it fills the cell and picks white or black
 * text by the colour's lightness. Cells with no background fall back to the standard painting.
 */
#include "LineStateDelegate.h"

#include <QPainter>

QColor LineStateDelegate::selectedColour(const QColor& colour)
{
    // Keeps only the top bit of red and green and fixes blue at 0x80, e.g. white (255,255,255)
    // becomes (128,128,128) and red (255,0,0) becomes (128,0,128).
    return QColor(colour.red() & 0x80, colour.green() & 0x80, 0x80);
}

void LineStateDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const QVariant background = index.data(Qt::BackgroundRole);
    if (!background.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QColor colour = background.value<QColor>();
    if (option.state & QStyle::State_Selected)
        colour = selectedColour(colour);
    painter->save();
    painter->fillRect(option.rect, colour);
    painter->setPen(colour.lightness() < 128 ? Qt::white : Qt::black);
    painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}
