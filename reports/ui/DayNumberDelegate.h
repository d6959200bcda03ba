#pragma once

#include <QStyledItemDelegate>

// Cells of a report's grids: a floating-point value is a date and time in this database (a day
// number, as the export writes it), shown as "dd.mm.yyyy hh:nn:ss" like the dispatcher's grids.
// The value itself stays a number, so the statement's ORDER BY sorts it as a date. Whole numbers
// are shown as their digits.
class DayNumberDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    // A cut text is read whole in its tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
