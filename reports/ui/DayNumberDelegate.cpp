/*
 * Chooses the text of each grid cell. shownText turns the day numbers of date columns into date
 * and time; displayText writes other numbers without group separators. initStyleOption and
 * helpEvent both go through shownText, so the painted text and the tool tip of a cut text agree.
 */
#include "DayNumberDelegate.h"

#include "CutTextToolTip.h"
#include "DayNumber.h"
#include "SqlDataSet.h"

QString DayNumberDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // Null values and non-numbers keep the base delegate's text.
    if (value.isNull() || !DateColumns::isNumber(value))
        return QStyledItemDelegate::displayText(value, locale);
    if (DateColumns::isFloatingPoint(value)) {
        QLocale numbers = locale;
        numbers.setNumberOptions(QLocale::OmitGroupSeparator);
        // The shortest form drops trailing zeros, so 1234.50 shows as 1234.5, with the locale's
        // decimal sign and no group separator.
        return numbers.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    // Keys, counts and numbers of lifts: digits only, no thousands separator of the locale.
    return value.toString();
}

QString DayNumberDelegate::shownText(const QModelIndex& index) const
{
    const QVariant value = index.data(Qt::DisplayRole);
    // A date-and-time value of the engine keeps the text it had.
    if (DateColumns::isNumber(value)) {
        const auto* dataSet = qobject_cast<const SqlDataSet*>(index.model());
        // The column's field name lets dates_ decide whether this column holds dates; outside a
        // SqlDataSet the name is empty.
        const QString field = dataSet ? dataSet->fieldNames().value(index.column()) : QString();
        if (const auto dayNumber = dates_.dayNumber(field, value))
            return DayNumber::formatDateTime(*dayNumber);
    }
    return displayText(value, QLocale());
}

void DayNumberDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Only cells that show text have that text replaced.
    if (option->features.testFlag(QStyleOptionViewItem::HasDisplay))
        option->text = shownText(index);
}

bool DayNumberDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // The copy gets the same text that initStyleOption paints, while the base helpEvent still gets
    // the untouched option.
    QStyleOptionViewItem shown = option;
    initStyleOption(&shown, index);
    return ShowCutTextToolTip(event, view, shown, shown.text) ||
           QStyledItemDelegate::helpEvent(event, view, option, index);
}
