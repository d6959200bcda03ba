#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>

// The lines that are down now, as the operator sees them on the main window: one row per line,
// the newest change first, with the time and the text of its state. A line that is well again
// leaves the list; a further change of a down line moves it to the top with its new time.
class LineStateList : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        StateRole = Qt::UserRole + 1,
        LineRole
    };

    explicit LineStateList(QObject* parent = nullptr);

    // A line's new state (0 connected, 1 not responding, 2 no network) at the local time when.
    void report(int line, const QString& text, int state, const QDateTime& when);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Entry
    {
        int line;
        int state;
        QString text; // with the time in front
    };
    int rowOf(int line) const;

    QList<Entry> entries_;
};
