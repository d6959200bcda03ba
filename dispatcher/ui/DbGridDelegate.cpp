/*
 * Shows time fields of SQL query grids as dates and colours grid rows. TimeDisplayOf sorts a field
 * name, ignoring case, into date-time, date or neither; IsTimeField and DbFieldText build on it.
 * The delegate takes the field name from the record of the index's QSqlQueryModel, replaces the
 * text of time fields and applies the colour from the optional row callback.
 */
#include "DbGridDelegate.h"

#include "DayNumber.h"

#include <QSqlQueryModel>
#include <QSqlRecord>

namespace {

enum class TimeDisplay
{
    None,
    DateTime,
    Date
};

TimeDisplay TimeDisplayOf(const QString& field)
{
    // Function-local static, built once on the first call.
    static const QStringList dateTimes = {
        QStringLiteral("CasPrijmu"),      QStringLiteral("CasVyrizeni"), QStringLiteral("CasSMS"),
        QStringLiteral("Ukonceno"),       QStringLiteral("Inserted"),    QStringLiteral("Changed"),
        QStringLiteral("PswChangedTime"), QStringLiteral("ActionTime")};
    if (dateTimes.contains(field, Qt::CaseInsensitive))
        return TimeDisplay::DateTime;
    if (field.compare(QLatin1String("DatumMontaze"), Qt::CaseInsensitive) == 0 ||
        field.compare(QLatin1String("DatumRevize"), Qt::CaseInsensitive) == 0)
        return TimeDisplay::Date;
    return TimeDisplay::None;
}

QString FieldNameOf(const QModelIndex& index)
{
    const auto* model = qobject_cast<const QSqlQueryModel*>(index.model());
    // Any model that is not a QSqlQueryModel gives an empty name, which TimeDisplayOf treats as no
    // time field.
    return model ? model->record().fieldName(index.column()) : QString();
}

} // namespace

bool IsTimeField(const QString& fieldName)
{
    return TimeDisplayOf(fieldName) != TimeDisplay::None;
}

QString DbFieldText(const QString& fieldName, const QVariant& value)
{
    bool isNumber = false;
    const double day = value.toDouble(&isNumber);
    // Both checks are needed: the value must convert to a number, and a NULL field must not be
    // formatted as a day number.
    if (isNumber && !value.isNull()) {
        switch (TimeDisplayOf(fieldName)) {
        case TimeDisplay::DateTime:
            return DayNumber::formatDateTime(day);
        case TimeDisplay::Date:
            return DayNumber::formatDate(day);
        case TimeDisplay::None:
            break;
        }
    }
    // Non-time fields, non-numeric values and NULLs fall back to the plain text of the value; text
    // stored in CasPrijmu, for example, is shown as it is.
    return value.toString();
}

DbGridDelegate::DbGridDelegate(QObject* parent, RowColour rowColour)
    : QStyledItemDelegate(parent), rowColour_(std::move(rowColour))
{
}

void DbGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call fills the default text first; only time fields get it overwritten.
    QStyledItemDelegate::initStyleOption(option, index);
    const QString field = FieldNameOf(index);
    if (IsTimeField(field))
        option->text = DbFieldText(field, index.data(Qt::DisplayRole));
    if (rowColour_) {
        const QColor colour = rowColour_(index.row());
        // An invalid colour from the callback leaves the default background.
        if (colour.isValid())
            option->backgroundBrush = colour;
    }
}
