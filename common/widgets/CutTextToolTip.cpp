/*
 * Shows a cell's full text as a tool tip when it is wider than the cell.
 */
#include "CutTextToolTip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>

bool ShowCutTextToolTip(QHelpEvent* event, QAbstractItemView* view,
                        const QStyleOptionViewItem& option, const QString& text)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return false;
    // The cell's own margins on both sides of the text.
    constexpr int margins = 8;
    // Text 120 px wide plus 8 exceeds a 100 px cell, so the tip shows; a fitting or empty text
    // hides any earlier tip.
    if (text.isEmpty() ||
        option.fontMetrics.horizontalAdvance(text) + margins <= option.rect.width()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    return true;
}
