#pragma once

#include "DateColumns.h"

#include <QStyledItemDelegate>

// Cells of a report's grids: a value of a date column (DateColumns: as the plug-in said, or for
// an older plug-in every floating-point value) is a day number, shown as "dd.mm.yyyy hh:nn:ss"
// like the dispatcher's grids; the value itself stays a number, so the statement's ORDER BY sorts
// it as a date. Other numbers (durations, counts, shares) are shown as numbers, without the
// locale's thousands separator.
class DayNumberDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setDateColumns(const DateColumns& dates) { dates_ = dates; }

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    // The text the cell shows.
    QString shownText(const QModelIndex& index) const;
    // A cut text is read whole in its tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    DateColumns dates_;
};
