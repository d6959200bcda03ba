/*
 * Paints every cell of the board-command grid itself. Row 0 is a bold header from consecutive
 * messages. Each later row is drawn from the LineOption that the supplied source returns for row
 * minus one. Check boxes and send buttons are only pictures drawn through the widget's style, and
 * this delegate reacts to no clicks. The source function is its only state.
 */
#include "ModemCommandDelegate.h"

#include "LiftGlobal.h"
#include "LineCommand.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace {
constexpr int textLeft = 4;
constexpr int textTop = 2;

QStyle* styleOf(const QStyleOptionViewItem& cell)
{
    return cell.widget ? cell.widget->style() : QApplication::style();
}

QRect centred(const QRect& cell, QSize size)
{
    // The picture is clipped to the cell's size before centring, so a cell smaller than the
    // control gets a shrunk picture instead of one that spills over.
    QRect picture(QPoint(), size.boundedTo(cell.size()));
    picture.moveCenter(cell.center());
    return picture;
}

// A picture of a control, centred in the cell.
QStyleOptionButton pictureOption(const QStyleOptionViewItem& cell, QSize size, QStyle::State state)
{
    QStyleOptionButton picture;
    picture.state = QStyle::State_Enabled | state;
    picture.palette = cell.palette;
    picture.rect = centred(cell.rect, size);
    return picture;
}

// The answer is shown without its line end.
QString visibleAnswer(const QString& answer)
{
    // Every CR and LF is removed, not only trailing ones, e.g. "OK\r\n" is shown as OK.
    QString text = answer;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}
} // namespace

ModemCommandDelegate::ModemCommandDelegate(OptionSource options, QObject* parent)
    : QStyledItemDelegate(parent), options_(std::move(options))
{
}

void ModemCommandDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    // The painter is saved because paintText changes the font and paintHeader the pen; both return
    // paths restore it.
    painter->save();
    if (index.row() == 0) {
        paintHeader(painter, option, index.column());
        painter->restore();
        return;
    }
    // Command rows are filled with the base colour first, so a row with no option, or a column
    // with nothing to draw, stays blank.
    painter->fillRect(option.rect, option.palette.base());
    // An empty source function, or a row the source has no option for, gives null and leaves the
    // row blank.
    const LineOption* entry = options_ ? options_(index.row() - 1) : nullptr;
    if (entry) {
        switch (index.column()) {
        case 0:
            if (entry->ShowsCheckBox)
                paintCheckBox(painter, option, entry->Enabled);
            break;
        case 1:
            paintText(painter, option.rect, entry->Command, false);
            break;
        case 2:
            paintText(painter, option.rect, visibleAnswer(entry->Answer), false);
            break;
        case 3:
            if (entry->HasSendButton)
                paintSendButton(painter, option, entry->Pressed);
            break;
        default:
            break;
        }
    }
    painter->restore();
}

void ModemCommandDelegate::paintHeader(QPainter* painter, const QStyleOptionViewItem& cell,
                                       int column) const
{
    painter->fillRect(cell.rect, cell.palette.button());
    painter->setPen(cell.palette.color(QPalette::ButtonText));
    // Column c takes message 1034 + c, so the four columns use 1034 to 1037.
    paintText(painter, cell.rect, GetMsg(1034 + column), true);
}

void ModemCommandDelegate::paintText(QPainter* painter, const QRect& rect, const QString& text,
                                     bool bold)
{
    QFont font = painter->font();
    font.setBold(bold);
    painter->setFont(font);
    // The text is inset 4 pixels from the left and 2 from the top and is not clipped or elided.
    painter->drawText(rect.adjusted(textLeft, textTop, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
}

void ModemCommandDelegate::paintCheckBox(QPainter* painter, const QStyleOptionViewItem& cell,
                                         bool ticked)
{
    QStyle* style = styleOf(cell);
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth),
                     style->pixelMetric(QStyle::PM_IndicatorHeight));
    const QStyleOptionButton box =
        pictureOption(cell, size, ticked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, cell.widget);
}

void ModemCommandDelegate::paintSendButton(QPainter* painter, const QStyleOptionViewItem& cell,
                                           bool pressed)
{
    // The button is the cell less 8 pixels in width and 2 in height, centred, and drawn sunken
    // while the option is pressed.
    QStyleOptionButton button =
        pictureOption(cell, cell.rect.size() - QSize(8, 2),
                      pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    button.text = GetMsg(1037); // "Odeslat", as the column is titled
    styleOf(cell)->drawControl(QStyle::CE_PushButton, &button, painter, cell.widget);
}
