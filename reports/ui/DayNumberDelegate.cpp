#include "DayNumberDelegate.h"

#include "CutTextToolTip.h"
#include "DayNumber.h"

QString DayNumberDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    const int type = value.metaType().id();
    if (value.isNull())
        return QStyledItemDelegate::displayText(value, locale);
    if (type == QMetaType::Double || type == QMetaType::Float)
        return DayNumber::formatDateTime(value.toDouble());
    // Keys, counts and numbers of lifts: digits only, no thousands separator of the locale.
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
        type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::UShort)
        return value.toString();
    return QStyledItemDelegate::displayText(value, locale);
}

bool DayNumberDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    QStyleOptionViewItem shown = option;
    initStyleOption(&shown, index);
    return ShowCutTextToolTip(event, view, shown, shown.text) ||
           QStyledItemDelegate::helpEvent(event, view, option, index);
}
