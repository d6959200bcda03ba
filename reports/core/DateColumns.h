#pragma once

#include <QStringList>
#include <QVariant>

#include <optional>

// Which columns of a report's result hold dates. A plug-in with the export GetDateColumns names
// them; every other number of its result is a number (a duration, a count, a share). For a
// plug-in without it the old rule stays: every floating-point value is a day number, as in the
// first reports, whose only floating-point columns are dates. A date-and-time value of the engine
// is a date either way.
class DateColumns
{
public:
    // The old rule.
    DateColumns() = default;
    // The named fields (letter case ignored) are the dates.
    explicit DateColumns(const QStringList& fieldNames);

    bool named() const { return named_; }

    // The value as a day number when it is a date in the column of that field; nothing for
    // a null, a number that is no date, a text or any other value.
    std::optional<double> dayNumber(const QString& fieldName, const QVariant& value) const;

    // A floating-point or whole number, whatever the column.
    static bool isNumber(const QVariant& value);
    static bool isFloatingPoint(const QVariant& value);

private:
    bool named_ = false;
    QStringList fieldNames_;
};
