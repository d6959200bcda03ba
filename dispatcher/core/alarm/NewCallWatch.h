#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

class QTimer;
class RefreshRequests;
class TDmMain;

// The safety net under the workstations' announcements of new emergency calls. A workstation
// announces a call it wrote to the others 5 to 6 seconds later; when it dies in those seconds,
// or the datagram is lost on the way, the others would never alarm. So every few seconds this
// reads the calls newer than any this workstation has heard of; a call still unannounced after
// a grace time longer than the announcement's delay is announced here, to this workstation
// only, as the writer's datagram would have: the same alarm, page and sound.
class NewCallWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int CheckIntervalMs = 5000;
    static constexpr qint64 GraceMs = 8000; // > the others' delay of an announcement

    // requests: the data module's request layer, running (StartSynchronisation).
    NewCallWatch(TDmMain& dm, RefreshRequests& requests, QObject* parent = nullptr);

    // Calls already in the database are not new: the newest key is read first.
    void start();
    // One reading; public for tests. A database that cannot be read is tried at the next one.
    void Check();
    // A request handled here (this computer's own or a peer's).
    void noteRequest(const QStringList& request);

    qint64 newestKnown() const { return known_; }
    QTimer* timer() const { return timer_; }

private:
    TDmMain& dm_;
    RefreshRequests& requests_;
    QTimer* timer_;
    qint64 known_ = -1;             // every key up to this one was announced here, or is pending
    QHash<qint64, qint64> pending_; // key → when first read unannounced (elapsed clock)
    QSet<qint64> announced_;        // announced here before a reading got to them
};
