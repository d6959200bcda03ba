/*
 * A horizontal table header that draws a small two-half sort button at the right of each section
 * and reports clicks on it. A button state is column * 2 plus 0 for the upper half or 1 for the
 * lower. On a click the header stores that state, highlights the chosen half and emits OnSortCol
 * with the grid and the state. Buttons appear only while enabled and while OnSortCol has a
 * receiver; otherwise the header paints and behaves as a plain QHeaderView.
 * InstallSortButtonHeader swaps it into a grid and copies over the old header's settings.
 */
#include "SortButtonHeader.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeaderV2>
#include <QTableView>

namespace {

constexpr int buttonWidth = 10;
constexpr int buttonRightMargin = 6; // keeps the button clear of the resize handle
constexpr int buttonVerticalMargin = 3;

// A section x 0..99, height 24 gives a button at x 84..93, y 3, height 18: right edge minus margin
// minus width plus one.
QRect ButtonInSection(const QRect& section)
{
    return QRect(section.right() - buttonRightMargin - buttonWidth + 1,
                 section.top() + buttonVerticalMargin, buttonWidth,
                 section.height() - 2 * buttonVerticalMargin);
}

QRect UpperHalf(const QRect& button)
{
    return QRect(button.left(), button.top(), button.width(), button.height() / 2);
}

// The lower half takes the remaining height, so an odd height gives it the extra pixel: 17 splits
// 8 and 9.
QRect LowerHalf(const QRect& button)
{
    const QRect upper = UpperHalf(button);
    return QRect(button.left(), upper.bottom() + 1, button.width(),
                 button.height() - upper.height());
}

// The triangle spans 6 px across, centred in the half, at most 3 px tall and never taller than
// half the half's height, filled in the pen's colour.
void PaintTriangle(QPainter* painter, const QRect& half, bool pointsUp)
{
    const QPointF centre = QRectF(half).center();
    const qreal w = 3.0;
    const qreal h = qMin<qreal>(3.0, half.height() / 2.0);
    QPainterPath path;
    if (pointsUp) {
        path.moveTo(centre.x() - w, centre.y() + h / 2);
        path.lineTo(centre.x() + w, centre.y() + h / 2);
        path.lineTo(centre.x(), centre.y() - h / 2);
    } else {
        path.moveTo(centre.x() - w, centre.y() - h / 2);
        path.lineTo(centre.x() + w, centre.y() - h / 2);
        path.lineTo(centre.x(), centre.y() + h / 2);
    }
    path.closeSubpath();
    painter->fillPath(path, painter->pen().color());
}

} // namespace

SortButtonHeader::SortButtonHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Queued connections and signal spies carry the grid by its registered type.
    qRegisterMetaType<QTableView*>();
}

// Any negative state is stored as noSort.
void SortButtonHeader::setSortState(int state)
{
    sortState_ = state < 0 ? noSort : state;
    viewport()->update();
}

void SortButtonHeader::setSortButtonsEnabled(bool enabled)
{
    buttonsEnabled_ = enabled;
    viewport()->update();
}

// A grid with nothing connected to OnSortCol keeps a plain header, even while the buttons are
// enabled.
bool SortButtonHeader::sortButtonsShown() const
{
    return buttonsEnabled_ &&
           isSignalConnected(QMetaMethod::fromSignal(&SortButtonHeader::OnSortCol));
}

// Empty for out-of-range or hidden sections; the section position is in viewport coordinates, so
// the button follows scrolling.
QRect SortButtonHeader::sortButtonRect(int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return {};
    return ButtonInSection(QRect(sectionViewportPosition(logicalIndex), 0,
                                 sectionSize(logicalIndex), viewport()->height()));
}

int SortButtonHeader::buttonStateAt(const QPoint& position) const
{
    if (!sortButtonsShown())
        return -1;
    const int column = logicalIndexAt(position);
    const QRect button = sortButtonRect(column);
    if (!button.contains(position))
        return -1;
    // The lower half of column 3 gives 3 * 2 + 1 = 7; a point outside every button gives -1.
    return column * 2 + (UpperHalf(button).contains(position) ? 0 : 1);
}

// The background fills the whole section, the title is drawn in a rect narrowed by the button, and
// the button is clipped to the section so it cannot spill into a neighbour.
void SortButtonHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!sortButtonsShown()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The title keeps clear of the button; the section background spans the whole width.
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    option.rect = rect.adjusted(0, 0, -(buttonWidth + buttonRightMargin), 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
    painter->restore();
    painter->save();
    painter->setClipRect(rect);
    paintButton(painter, ButtonInSection(rect), logicalIndex);
    painter->restore();
}

void SortButtonHeader::paintButton(QPainter* painter, const QRect& button, int logicalIndex) const
{
    painter->save();
    const QPalette& colours = palette();
    painter->fillRect(button, colours.button());
    // State / 2 is the column and state % 2 the half, so state 7 highlights the lower half of
    // column 3; since -1 / 2 is 0, the >= 0 test stops a negative state from marking column 0.
    if (sortState_ / 2 == logicalIndex && sortState_ >= 0) {
        const QRect chosen = sortState_ % 2 == 0 ? UpperHalf(button) : LowerHalf(button);
        painter->fillRect(chosen, colours.highlight());
    }
    painter->setPen(colours.color(QPalette::Mid));
    painter->drawRect(button.adjusted(0, 0, -1, -1));
    painter->drawLine(button.left(), LowerHalf(button).top(), button.right(),
                      LowerHalf(button).top());
    painter->setPen(colours.color(QPalette::ButtonText));
    painter->setRenderHint(QPainter::Antialiasing);
    PaintTriangle(painter, UpperHalf(button), true);
    PaintTriangle(painter, LowerHalf(button), false);
    painter->restore();
}

// Adds the button and its margin, so a column sized to its contents leaves the title room.
QSize SortButtonHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (sortButtonsShown())
        size.rwidth() += buttonWidth + buttonRightMargin;
    return size;
}

void SortButtonHeader::mousePressEvent(QMouseEvent* event)
{
    // Only a left press over a button records a state; anything else stores -1 and goes to
    // QHeaderView.
    pressedState_ =
        event->button() == Qt::LeftButton ? buttonStateAt(event->position().toPoint()) : -1;
    // A press on a button is the button's alone: no column selection, moving or resizing.
    if (pressedState_ < 0)
        QHeaderView::mousePressEvent(event);
}

void SortButtonHeader::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held, drags are swallowed so no section moves or resizes.
    if (pressedState_ < 0)
        QHeaderView::mouseMoveEvent(event);
}

void SortButtonHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressedState_ < 0) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    // The state is cleared before the checks, so a cancelled click leaves nothing behind; a click
    // counts only on a left release over the same half.
    const int pressed = pressedState_;
    pressedState_ = -1;
    if (event->button() != Qt::LeftButton || buttonStateAt(event->position().toPoint()) != pressed)
        return;
    setSortState(pressed);
    // The grid is the parent widget cast to QTableView, null when the parent is something else.
    emit OnSortCol(qobject_cast<QTableView*>(parentWidget()), pressed);
}

void SortButtonHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click on a button counts as a press of its own.
    if (event->button() == Qt::LeftButton && buttonStateAt(event->position().toPoint()) >= 0) {
        // Storing the state lets the release that follows emit OnSortCol as after a single press.
        pressedState_ = buttonStateAt(event->position().toPoint());
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

// When the grid already has a SortButtonHeader, that header is returned, so repeated calls install
// only once; a null grid gives null.
SortButtonHeader* InstallSortButtonHeader(QTableView* grid)
{
    if (!grid)
        return nullptr;
    QHeaderView* old = grid->horizontalHeader();
    if (auto* existing = qobject_cast<SortButtonHeader*>(old))
        return existing;
    auto* header = new SortButtonHeader(grid);
    // Carries over stretch, highlighting, clickability, movability, section sizes and alignment
    // from the old header.
    if (old) {
        header->setStretchLastSection(old->stretchLastSection());
        header->setHighlightSections(old->highlightSections());
        header->setSectionsClickable(old->sectionsClickable());
        header->setSectionsMovable(old->sectionsMovable());
        header->setDefaultSectionSize(old->defaultSectionSize());
        header->setMinimumSectionSize(old->minimumSectionSize());
        header->setDefaultAlignment(old->defaultAlignment());
    }
    // The hidden flag is read before the old header is replaced, then applied to the new one.
    const bool hidden = old && old->isHidden();
    grid->setHorizontalHeader(header);
    header->setHidden(hidden);
    return header;
}
