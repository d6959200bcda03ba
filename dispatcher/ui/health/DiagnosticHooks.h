#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QTimer;
class TDmMain;
class TFrmMain;

// Opt-in hooks that let a test or a support session watch and drive a running dispatcher from
// outside. Every one is off unless its environment variable is set:
//
// MOVEXA_TRACE=1 prints to stdout, one line each, flushed at once:
//   "trace: t=<ms> started computer=PC1 listening=1"                  when the window is up
//   "trace: t=<ms> request table=Volani key=12 new=1 page=TaShtCall alarm=1 calls=3 open=2
//    call=12 services=1 service=4 sound=call.wav escalation=- taken=- playing=1"        after each
//    REFRESH request
//      was handled: the page shown, the alarm flag, the call list (rows, open calls, selected
//      IdVolani), the service list (rows, selected Id), the file last given to the player and
//      the escalation count of an escalated call, who has the announced call (its taker's
//      log-in) and whether a sound plays now; 0 or "-" when there is none; then
//      "dataset=AQbeMobil lifts=40 listed=1": the dataset a master-data request names, the
//      rows of the lifts list and whether it holds the key
//   "trace: t=<ms> later table=Volani key=12"     when this computer's delayed copy of a request
//      has gone to the others
//   "trace: t=<ms> peers PC1=120 PC2=3400 PC3=never"                  after each RefreshPeers:
//      every PeerList entry with the milliseconds since it was last heard from, on the
//      program's elapsed clock
//   "trace: t=<ms> repeat calls=12,14 alarm=1 playing=1 waiting=2"  when the alarm of calls
//      nobody acted on sounds again; "trace: t=<ms> silenced key=12 alarm=0 playing=0 waiting=1"
//      when a call taken or resolved (here or elsewhere) has stopped sounding here: the alarm
//      flag, whether a sound plays and how many calls still wait for a repeat
//   "trace: t=<ms> peerlist PC1=120 PC3=never"        the same after "started" and whenever a
//      computer joins or leaves PeerList
//   t is the system clock (milliseconds since 1970), comparable between processes.
// MOVEXA_CLOCK_OFFSET_FILE=<path>: the program's time of day runs that many milliseconds (an
//   integer in the file, which may be rewritten while running; read every 250 ms) ahead of the
//   system clock, or behind it when negative: a clock set ahead or back. Delays and time-outs do
//   not follow it.
// MOVEXA_ELAPSED_OFFSET_FILE=<path>: the same for the elapsed clock of delays and time-outs, as
//   if that much more time had passed; an offset smaller than one read before is ignored, since
//   that clock never runs back.
// MOVEXA_PEER_REFRESH_MS=<ms>: the interval of RefreshPeers instead of 10 minutes.
// MOVEXA_NEW_CALL_WATCH_MS=<ms>: the interval of the watch for unannounced calls (NewCallWatch)
//   instead of 5 s; 0 stops it (a test of what the channel alone does).
// MOVEXA_ESCALATION_CHECK_MS=<ms>: the interval of the watch over open calls (its beat, releases
//   and escalations) instead of 10 s.
// MOVEXA_BLOCK_FILE=<path>: while the file exists the window thread hangs (looked for every
//   100 ms), as a window thread caught in an endless loop would: for the service watchdog.
// MOVEXA_CLOCK_SYNC_FILE=<path>: the kernel's clock state as the file says ("1" synchronised,
//   "0" not) instead of asking the kernel.
// MOVEXA_DISK_SPACE_FILE=<path>: the data folder's disk as the file says ("<free> <total>" in
//   bytes) instead of asking the system.
// MOVEXA_HEALTH_CHECK_MS=<ms>: the interval of the disk and clock checks instead of a minute.
// MOVEXA_BACKUP_CHECK_MS=<ms>: the interval at which the daily backup is looked at instead of
//   30 seconds.
// MOVEXA_SOAK_CONTROL=<socket name>: the operator's commands of a soak run (SoakControl.h).
class DiagnosticHooks : public QObject
{
    Q_OBJECT

public:
    // Installs the clock offsets, before anything asks the clock.
    DiagnosticHooks();
    ~DiagnosticHooks() override;

    // The hooks on the running window: trace and peer refresh interval.
    void attach(TDmMain& dataModule, TFrmMain& window);

private:
    void readClockOffsets();
    void traceRequest(const QStringList& request);
    void traceAlarm(const QString& what);
    QString masterDataState(const QStringList& request) const;
    QString takenBy(const QStringList& request) const;
    void tracePeers();
    QString peerEntries() const;
    void attachHealth();
    static void print(const QString& text);

    TDmMain* dm_ = nullptr;
    TFrmMain* window_ = nullptr;
    QString clockOffsetFile_;
    QString elapsedOffsetFile_;
    QTimer* clockOffsetTimer_ = nullptr;
    std::shared_ptr<std::atomic<qint64>> clockOffsetMs_;
    std::shared_ptr<std::atomic<qint64>> elapsedOffsetMs_;
};
