#pragma once

#include "SoakDatabase.h"
#include "SoakFigures.h"
#include "SoakSchedule.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class BoardSimulator;
class GsmModemSimulator;
class PostgresServer;
class SoakWorkstation;
class TDmMain;

struct SoakOptions
{
    int workstations = 3;
    qint64 durationMs = 120000;
    qint64 drainMs = 120000; // after the schedule: time for the journals and SMS to come in
    quint32 seed = 1;
    QString engine = QStringLiteral("sqlite"); // or "postgresql": a throwaway server of the run
    QString root;                              // the run's folder
    QString program;                           // the dispatcher
    int history = 2000; // resolved calls of the 30 days before the run, in the database first
};

// One soak run: the simulated devices, the dispatchers on loopback addresses sharing one
// database, the schedule played against them, and at the end what was placed compared with
// what the database, the journals, the SIM and the workstations' alarms show.
class SoakRun : public QObject
{
    Q_OBJECT

public:
    explicit SoakRun(SoakOptions options);
    ~SoakRun() override;

    // Runs to the end; the figures hold the result (failures empty when every invariant held).
    // Throws std::runtime_error when the run cannot even be set up.
    SoakFigures run();
    // From a signal handler: the run stops at its next check, its processes, server and
    // mounts ended as at a normal end, and it fails.
    static void requestStop();

private:
    void stopWorkstations(SoakFigures& figures);
    struct Placement
    {
        QString table; // Volani, Services, Errors
        int lift = 0;
        qint64 atMs = 0; // wall clock when placed
        QString where;   // board or modem
        QString period;  // quiet or the fault active when placed
    };
    struct Pending
    {
        SoakEvent event;
        qint64 dueMs = 0;
    };
    struct ActiveFault
    {
        QString kind;
        int workstation = 0;
        QString board;
        qint64 fromMs = 0;
        qint64 untilMs = 0;
        bool started = false;
    };

    void setUp();
    // A small tmpfs as each workstation's data folder, for the journal's full disk; false (and
    // why) when this process may not mount one.
    bool mountDataFolders(QString& reason);
    void unmountDataFolders();
    std::unique_ptr<SoakWorkstation> makeWorkstation(int number);
    QString dataFolder(int workstation) const;
    // The database stops taking writes: held by a transaction of this process on SQLite, the
    // server stopped on PostgreSQL. False when that did not happen (tried again later).
    bool holdDatabase();
    void releaseDatabase();
    // The rows stored; on a server, read on a new connection when the old one was lost.
    QList<SoakDatabase::StoredRow> storedRows();
    qint64 warmUpMs() const;
    void tick();
    void playDue(qint64 elapsed);
    void startFault(const SoakEvent& event);
    void advanceFaults();
    void endFault(ActiveFault& fault);
    bool tryPlace(const SoakEvent& event);
    BoardSimulator& busOf(const QString& board) const;
    bool boardReady(const QString& serial) const;
    QString periodNow() const;
    void resolveSome();
    bool drained();
    void check(SoakFigures& figures);
    void sampleUse(bool last);

    SoakOptions options_;
    std::unique_ptr<PostgresServer> server_;
    qint64 historyBeforeMs_ = 0; // wall clock: the rows of the run are from then on
    QStringList kinds_;          // the faults of this run
    QStringList mounted_;        // data folders on a tmpfs of their own
    QStringList setbacks_;       // what went wrong in the run's own machinery
    std::vector<std::unique_ptr<BoardSimulator>> buses_; // one per workstation
    QStringList busNames_;
    std::unique_ptr<GsmModemSimulator> modem_;
    std::unique_ptr<TDmMain> dm_;
    std::vector<std::unique_ptr<SoakWorkstation>> workstations_;
    QList<SoakEvent> schedule_;
    qsizetype nextEvent_ = 0;
    QList<Pending> pending_;
    QList<Placement> placements_;
    QList<ActiveFault> faults_;
    QList<std::pair<QString, std::pair<qint64, qint64>>> faultPeriods_; // kind, from, to
    QSqlDatabase holder_;
    QElapsedTimer clock_;
    QTimer ticker_;
    qint64 lastResolveMs_ = 0;
    qint64 lastAckMs_ = 0;
    QHash<qint64, qint64> firstSeenOpen_; // open call key -> when first seen open
    QMap<QString, int> faultsInjected_;
    QMap<QString, SoakFigures::Workstation> use_;
    quint16 udpPort_ = 0;          // the workstations' common port
    QRandomGenerator burstRandom_; // the calls of a burst, from the seed
};
