#pragma once

#include <QSortFilterProxyModel>

class EventLog;
class QCheckBox;
class QListView;

// The event list as the events page shows it: every line kept in the log, the routine line
// traffic shown only while asked for, calls, faults, outages, escalations and recoveries in
// colour and bold.
class EventListFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit EventListFilter(QObject* parent = nullptr);

    // Shows the log's lines in list, follows the newest visible line, and lets box (unticked
    // at start) show the line traffic.
    static EventListFilter* attach(QListView* list, QCheckBox* box, EventLog& log);

    bool showsLineTraffic() const { return showTraffic_; }
    void setShowLineTraffic(bool show);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool showTraffic_ = false;
};
