/*
 * Shows the event log's lines through a proxy for a list view. filterAcceptsRow hides the lines
 * classified as line traffic until the box turns them on, and data gives each line a colour and a
 * bold font by its kind, classifying its text again on every request. attach joins the proxy, the
 * box and the log's lineAdded signal, so the newest line becomes current when the filter lets it
 * through.
 */
#include "EventListFilter.h"

#include "EventKind.h"
#include "EventLog.h"

#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QListView>

namespace {

// Plain returns an invalid colour, which data turns into an empty variant, so the view keeps its
// default text colour.
QColor ColourOf(EventKind kind)
{
    switch (kind) {
    case EventKind::Call:
        return QColor(0, 0, 160);
    case EventKind::Fault:
    case EventKind::Escalation:
        return QColor(190, 0, 0);
    case EventKind::Outage:
        return QColor(170, 80, 0);
    case EventKind::Recovery:
        return QColor(0, 120, 0);
    case EventKind::LineTraffic:
        return QColor(110, 110, 110);
    case EventKind::Plain:
        break;
    }
    return {};
}

} // namespace

EventListFilter::EventListFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

EventListFilter* EventListFilter::attach(QListView* list, QCheckBox* box, EventLog& log)
{
    auto* filter = new EventListFilter(list);
    filter->setSourceModel(log.lines());
    list->setModel(filter);
    // Unticked before the connection, so no toggled signal reaches the filter, whose showTraffic_
    // already starts false.
    box->setChecked(false);
    QObject::connect(box, &QCheckBox::toggled, filter, &EventListFilter::setShowLineTraffic);
    QObject::connect(&log, &EventLog::lineAdded, list, [list, filter, &log](int row) {
        // A line the filter hides maps to an invalid index, so the current line stays where it
        // was.
        const QModelIndex shown = filter->mapFromSource(log.lines()->index(row));
        if (shown.isValid())
            list->setCurrentIndex(shown);
    });
    return filter;
}

void EventListFilter::setShowLineTraffic(bool show)
{
    // Skipping an unchanged value avoids invalidateFilter, which runs filterAcceptsRow over every
    // row again.
    if (show == showTraffic_)
        return;
    showTraffic_ = show;
    invalidateFilter();
}

bool EventListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (showTraffic_)
        return true;
    const QString line = sourceModel()->index(sourceRow, 0, sourceParent).data().toString();
    return ClassifyEvent(EventTextOfLine(line)) != EventKind::LineTraffic;
}

QVariant EventListFilter::data(const QModelIndex& index, int role) const
{
    if (role != Qt::ForegroundRole && role != Qt::FontRole)
        return QSortFilterProxyModel::data(index, role);
    const EventKind kind = ClassifyEvent(EventTextOfLine(index.data().toString()));
    if (role == Qt::ForegroundRole) {
        const QColor colour = ColourOf(kind);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    // Line traffic keeps its grey colour but is never bold.
    if (kind == EventKind::Plain || kind == EventKind::LineTraffic)
        return {};
    QFont font;
    font.setBold(true);
    return font;
}
