#pragma once

#include <QString>

#include <functional>

class QAbstractItemModel;
class QVariant;

// The walk of a grid search over one column of a model: forward from a row to the end, a row
// matching when its display text equals the value ignoring case, or, for a prefix search, when
// it begins with the value ignoring case. Rows a lazy model has not fetched yet are fetched as
// the walk reaches them.
class GridSearch
{
public:
    // The text a grid shows for a cell's value (dates as the grid formats them).
    using DisplayText = std::function<QString(const QVariant& value)>;

    GridSearch(QString value, bool prefix, DisplayText displayText = {});

    bool matches(const QString& cellText) const;

    // The first matching row from startRow on in that column, -1 when none. At most rowLimit
    // rows are looked at (negative: no limit); nextRow() then tells where to go on.
    int findFrom(QAbstractItemModel& model, int column, int startRow, int rowLimit = -1);

    // After findFrom: the row where a walk that stopped at its limit goes on, -1 when the walk
    // reached a match or the end.
    int nextRow() const { return nextRow_; }

private:
    QString value_;
    bool prefix_;
    DisplayText displayText_;
    int nextRow_ = -1;
};
