/*
 * Formats and paints cells of grids over SQL query models by field name. TimeDisplayOf maps known
 * field names, in any letter case, to date-time, date or no special format. DbFieldText turns a
 * raw value into the shown text using that map and the ActionTxt captions. The delegate shows that
 * text in time and ActionTxt columns. It bolds rows that rowMark_ marks, with a warning icon in
 * CasPrijmu, and uses rowColour_'s colour as background when valid. helpEvent offers the shown
 * text as a tool tip when the model gives none.
 */
#include "DbGridDelegate.h"

#include "CutTextToolTip.h"
#include "DayNumber.h"
#include "LiftGlobal.h"

#include <QApplication>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyle>

namespace {

enum class TimeDisplay
{
    None,
    DateTime,
    Date
};

TimeDisplay TimeDisplayOf(const QString& field)
{
    static const QStringList dateTimes = {
        QStringLiteral("CasPrijmu"),      QStringLiteral("CasVyrizeni"),
        QStringLiteral("CasSMS"),         QStringLiteral("Ukonceno"),
        QStringLiteral("Inserted"),       QStringLiteral("Changed"),
        QStringLiteral("PswChangedTime"), QStringLiteral("ActionTime"),
        QStringLiteral("CasPrevzeti")};
    if (dateTimes.contains(field, Qt::CaseInsensitive))
        return TimeDisplay::DateTime;
    // Only these two fields show a date without its time.
    if (field.compare(QLatin1String("DatumMontaze"), Qt::CaseInsensitive) == 0 ||
        field.compare(QLatin1String("DatumRevize"), Qt::CaseInsensitive) == 0)
        return TimeDisplay::Date;
    return TimeDisplay::None;
}

QString FieldNameOf(const QModelIndex& index)
{
    // Only a QSqlQueryModel knows its field names; any other model gives an empty name, which
    // matches no special format.
    const auto* model = qobject_cast<const QSqlQueryModel*>(index.model());
    return model ? model->record().fieldName(index.column()) : QString();
}

} // namespace

bool IsTimeField(const QString& fieldName)
{
    return TimeDisplayOf(fieldName) != TimeDisplay::None;
}

QString DbFieldText(const QString& fieldName, const QVariant& value)
{
    // A NULL of a typed column would read "0" (an empty installation date, a client still
    // under contract).
    if (value.isNull())
        return QString();
    // The users' activity stores fixed words; the list shows their captions.
    if (fieldName.compare(QLatin1String("ActionTxt"), Qt::CaseInsensitive) == 0) {
        const QString stored = value.toString();
        if (stored == QLatin1String("LOGIN"))
            return GetMsg(1141);
        if (stored == QLatin1String("LOGOUT"))
            return GetMsg(1142);
        // Any other stored word is shown as it is.
        return stored;
    }
    bool isNumber = false;
    // A value that is not a number skips the time formats and is shown as its string; a number in
    // a time field is a day number.
    const double day = value.toDouble(&isNumber);
    if (isNumber) {
        switch (TimeDisplayOf(fieldName)) {
        case TimeDisplay::DateTime:
            return DayNumber::formatDateTime(day);
        case TimeDisplay::Date:
            return DayNumber::formatDate(day);
        case TimeDisplay::None:
            break;
        }
    }
    return value.toString();
}

DbGridDelegate::DbGridDelegate(QObject* parent, RowColour rowColour)
    : QStyledItemDelegate(parent), rowColour_(std::move(rowColour))
{
}

void DbGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QString field = FieldNameOf(index);
    // Other columns keep the text the base class set.
    if (IsTimeField(field) || field.compare(QLatin1String("ActionTxt"), Qt::CaseInsensitive) == 0)
        option->text = DbFieldText(field, index.data(Qt::DisplayRole));
    // Without a rowMark_ callback no row is marked.
    if (const QString mark = rowMark_ ? rowMark_(index.row()) : QString(); !mark.isEmpty()) {
        option->font.setBold(true);
        // An icon, not a character in the text: the time beside it reads the same in every
        // marked row.
        if (field.compare(QLatin1String("CasPrijmu"), Qt::CaseInsensitive) == 0) {
            const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = style->standardIcon(QStyle::SP_MessageBoxWarning);
            // The icon's side is the font height; DbGridColumns widens CasPrijmu columns by that
            // height plus 6 to make room for it.
            const int side = option->fontMetrics.height();
            option->decorationSize = QSize(side, side);
        }
    }
    if (rowColour_) {
        const QColor colour = rowColour_(index.row());
        // An invalid colour leaves the style's own background.
        if (colour.isValid())
            option->backgroundBrush = colour;
    }
}

bool DbGridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                               const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // A tool tip from the model takes precedence.
    if (index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem shown = option;
    // Styled first so the check measures the text actually shown, such as a formatted date rather
    // than the raw day number.
    initStyleOption(&shown, index);
    // When the text is not cut off, the base class handles the event.
    return ShowCutTextToolTip(event, view, shown, shown.text) ||
           QStyledItemDelegate::helpEvent(event, view, option, index);
}
