/*
 * Decides for each value whether a result cell is a day number. The engine's value type is checked
 * first, then either the old floating-point rule or the named field list applies.
 */
#include "DateColumns.h"

#include "DayNumber.h"

#include <QDateTime>

// The object counts as named even when the list is empty, which leaves only the engine's own date
// values as dates.
DateColumns::DateColumns(const QStringList& fieldNames) : named_(true), fieldNames_(fieldNames) {}

bool DateColumns::isFloatingPoint(const QVariant& value)
{
    const int type = value.metaType().id();
    return type == QMetaType::Double || type == QMetaType::Float;
}

bool DateColumns::isNumber(const QVariant& value)
{
    if (isFloatingPoint(value))
        return true;
    switch (value.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

std::optional<double> DateColumns::dayNumber(const QString& fieldName, const QVariant& value) const
{
    if (value.isNull())
        return std::nullopt;
    const int type = value.metaType().id();
    if (type == QMetaType::QDateTime)
        return DayNumber::fromDateTime(value.toDateTime());
    // A plain date counts from the start of that day.
    if (type == QMetaType::QDate)
        return DayNumber::fromDateTime(value.toDate().startOfDay());
    if (!named_)
        return isFloatingPoint(value) ? std::optional<double>(value.toDouble()) : std::nullopt;
    // Field names are compared without regard to letter case; a text or a boolean is never a date
    // here.
    if (isNumber(value) && fieldNames_.contains(fieldName, Qt::CaseInsensitive))
        return value.toDouble();
    return std::nullopt;
}
