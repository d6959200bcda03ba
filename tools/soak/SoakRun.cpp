/*
 * Runs a soak test of the dispatchers: it starts a database (a PostgreSQL server or an SQLite
 * file), one simulated USB bus per computer, a simulated GSM modem and one dispatcher process per
 * workstation, each with its own folders and loopback address. run() waits until every workstation
 * is ready, then a 100 ms ticker plays the seeded schedule: calls queue in pending_ until their
 * board and dispatcher can take them, faults are started, held and ended, open calls are taken and
 * resolved, and process use is sampled. Once the schedule time is over and everything came in,
 * check() matches every placement in placements_ against the stored rows and fills SoakFigures
 * with losses, duplicates, latencies, missed alarms, surviving faults and memory growth.
 */
#include "SoakRun.h"

#include "BoardSimulator.h"
#include "GsmModemSimulator.h"
#include "PostgresServer.h"
#include "ProgramPaths.h"
#include "SimBus.h"
#include "SoakDatabase.h"
#include "SoakWorkstation.h"
#include "TDmMain.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUdpSocket>

#include <csignal>
#include <set>
#include <stdexcept>
#include <tuple>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// Period of the ticker that drives the schedule, and of the poll that waits for the workstations
// at the start.
constexpr int TickMs = 100;
// A pending call that could not be placed is tried again this many milliseconds later.
constexpr qint64 RetryMs = 500;
// tick() calls resolveSome() at most once in this much schedule time.
constexpr qint64 ResolveEveryMs = 3000;
// Checked inside resolveSome(), so acknowledgements go out at the first resolve round this long
// after the last.
constexpr qint64 AcknowledgeEveryMs = 20000;
// A call whose time of receipt lies further from when it was placed is reported.
constexpr qint64 ReceiptBoundMs = 60000;
// An SMS waits on the SIM for the next listing, and a modem that hung is reopened first.
constexpr qint64 SmsReceiptBoundMs = 180000;
// A row whose time of receipt lies more than this before the placement is reported as well.
constexpr qint64 ReceiptEarlyMs = 2000;
// A workstation up over this span after a call was placed must have alarmed it.
constexpr qint64 AlarmDueMs = 30000;
// Calls open this long are resolved even when a workstation has not shown them.
constexpr qint64 ResolveAnywayMs = 60000;
// After a fault ends, calls placed this long are counted as placed during its recovery.
constexpr qint64 RecoveryMs = 30000;
// After everything came in: the refresh requests reach the other workstations.
constexpr qint64 SettleMs = 15000;
// A process followed this long may grow by this much per hour of its start figures.
constexpr qint64 MemorySpanMs = 20 * 60000;
// Percent of the first resident memory figure, per hour.
constexpr double MemoryGrowthPerHour = 5.0;

// Wall-clock time, the one placements, fault periods and alarm times are compared in; the schedule
// itself runs on clock_ instead.
qint64 wallMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString timeText(qint64 ms)
{
    // Only the time of day with milliseconds, for the printed lines and failure messages.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("hh:mm:ss.zzz"));
}

// Fills the disk of folder to its last byte.
bool fillDisk(const QString& folder)
{
    // Unbuffered, so each write reaches the file system at once and a short write shows that the
    // disk is full. The filler stays until endFault() or a failed hold removes it; false only when
    // the file cannot be opened.
    QFile filler(folder + QStringLiteral("/soak-filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Writes shrinking blocks: 1 MiB until a write comes up short, then 4096 bytes, then single
    // bytes, so the space below a block size is taken too.
    for (const qint64 size : {qint64(1) << 20, qint64(4096), qint64(1)}) {
        const QByteArray block(size, '\0');
        while (filler.write(block) == size) {
        }
    }
    return true;
}

// Port 0 lets the system pick a free one; the socket closes on return, so the port is only known
// to have been free at that moment.
quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

// Three SMS wordings that differ in accents, line breaks and case; any variant other than 1 or 2
// gives the plain one. The lift shows one-based.
QString smsText(int variant, int lift)
{
    switch (variant) {
    case 1:
        return QStringLiteral("Porucha dveří – kabina stojí, výtah %1").arg(lift + 1);
    case 2:
        return QStringLiteral("PORUCHA\nDVERE PATRO 3\nVYTAH %1").arg(lift + 1);
    default:
        return QStringLiteral("Porucha dveri, vytah %1").arg(lift + 1);
    }
}

// Set from a signal handler.
volatile std::sig_atomic_t stopRequested = 0;

} // namespace

void SoakRun::requestStop()
{
    // Only sets the flag; the timers in run() look at it and end their loops.
    stopRequested = 1;
}

// The generator of its own, seeded one above the schedule's seed, picks the lifts and workstations
// of burst calls and of calls placed during a full journal disk, so a seed repeats them.
SoakRun::SoakRun(SoakOptions options)
    : options_(std::move(options)), burstRandom_(options_.seed + 1)
{
    // The ticker is started only in run(), once the schedule exists.
    ticker_.setInterval(TickMs);
    connect(&ticker_, &QTimer::timeout, this, &SoakRun::tick);
}

// The workstations go first, then the tmpfs folders are saved and unmounted; the holder handle is
// reset before its connection is removed by name.
SoakRun::~SoakRun()
{
    workstations_.clear();
    unmountDataFolders();
    if (holder_.isValid()) {
        holder_.close();
        holder_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("soak-holder"));
    }
}

// Throws std::runtime_error on any part that cannot be set up; run() turns it into a failure.
// ProgramPaths must know the database before the fault kinds, the run's own TDmMain and the
// workstations' environments are made.
void SoakRun::setUp()
{
    QDir().mkpath(options_.root);
    QStringList paths{QStringLiteral("--home"),
                      QDir(options_.root).filePath(QStringLiteral("soak"))};
    // PostgreSQL runs as a server of its own with a database named movexa; any other engine uses
    // the SQLite file Movexa.db in the root folder.
    if (options_.engine == QLatin1String("postgresql")) {
        server_ = std::make_unique<PostgresServer>();
        if (!server_->init() || !server_->createDatabase(QStringLiteral("movexa")))
            throw std::runtime_error("PostgreSQL server: " + server_->error().toStdString());
        // Its log is there, and it is where to look should the run ever leave it behind.
        std::printf("[soak] database server in %s\n",
                    qPrintable(QFileInfo(server_->socketFolder()).path()));
        std::fflush(stdout);
        paths << QStringLiteral("--database") << server_->url(QStringLiteral("movexa"));
    } else {
        paths << QStringLiteral("--database")
              << QDir(options_.root).filePath(QStringLiteral("Movexa.db"));
    }
    // The database location given here is the one the holder connection and MOVEXA_DATABASE use
    // later.
    ProgramPaths::init(paths);
    QString noTmpfs;
    // Which faults the schedule may hold depends on the engine and on whether every data folder
    // got its tmpfs; noTmpfs receives the reason when not.
    kinds_ = SoakSchedule::faultKinds(options_.engine, mountDataFolders(noTmpfs));
    if (!noTmpfs.isEmpty()) {
        std::printf("[soak] no full journal disk in this run: %s\n", qPrintable(noTmpfs));
        std::fflush(stdout);
    }
    // One port for all workstations; each binds its own 127.0.0.x address, so they do not clash.
    udpPort_ = freeUdpPort();
    // Each computer has its own USB bus: its emergency board, and on the first the service
    // board; a board on another computer's bus would be offered to it as a new one.
    for (int n = 1; n <= options_.workstations; ++n) {
        auto bus = std::make_unique<BoardSimulator>();
        const QString name = uniqueSocketName(QStringLiteral("boardsim-PC%1").arg(n));
        if (!bus->listen(name))
            throw std::runtime_error("board simulator: " + bus->errorString().toStdString());
        // Board n goes on bus n; busOf() finds the bus again from the board's serial.
        bus->addBoard(SoakDatabase::emergencyBoard(n));
        if (n == 1)
            bus->addBoard(SoakDatabase::ServiceBoard);
        busNames_ << name;
        buses_.push_back(std::move(bus));
    }
    // The modem's port name is written into the database by prepare(), so the dispatchers open
    // this pseudo-terminal.
    modem_ = std::make_unique<GsmModemSimulator>();
    if (!modem_->open())
        throw std::runtime_error("no pseudo-terminal for the modem: " +
                                 modem_->errorString().toStdString());
    // The run's own connection: it prepares the database and later reads the stored rows.
    dm_ = std::make_unique<TDmMain>();
    dm_->OpenDatabase();
    SoakDatabase::prepare(*dm_, options_.workstations, modem_->portName());
    // History is dated before this moment, and readRows() is given the same moment.
    historyBeforeMs_ = wallMs();
    SoakDatabase::addHistory(*dm_, options_.history,
                             QDateTime::fromMSecsSinceEpoch(historyBeforeMs_));
    for (int n = 1; n <= options_.workstations; ++n) {
        workstations_.push_back(makeWorkstation(n));
        SoakWorkstation* station = workstations_.back().get();
        // Runs on every becameReady, so a dispatcher started again after being killed logs in
        // again as well.
        connect(station, &SoakWorkstation::becameReady, this, [station] {
            station->command(QStringLiteral("login %1 %2")
                                 .arg(SoakDatabase::OperatorLogin, SoakDatabase::OperatorPassword));
        });
        station->start();
    }
}

QString SoakRun::dataFolder(int workstation) const
{
    // The same folder makeWorkstation() gives as MOVEXA_HOME, and the one mountDataFolders() puts
    // a tmpfs on.
    return QDir(options_.root).filePath(QStringLiteral("PC%1/data").arg(workstation));
}

// Each data folder gets a 64 MB tmpfs, so fillDisk() fills a small disk of its own and not the
// host's. On the first failure the folders mounted so far are unmounted again and false is
// returned with the reason.
bool SoakRun::mountDataFolders(QString& reason)
{
    if (::geteuid() != 0) {
        reason = QStringLiteral("mounting a tmpfs needs root");
        return false;
    }
    for (int n = 1; n <= options_.workstations; ++n) {
        const QString folder = dataFolder(n);
        QDir().mkpath(folder);
        if (::mount("movexa-soak", QFile::encodeName(folder).constData(), "tmpfs",
                    MS_NOSUID | MS_NODEV, "size=64m,mode=0700") != 0) {
            reason = QStringLiteral("tmpfs on %1: %2")
                         .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
            unmountDataFolders();
            return false;
        }
        mounted_ << folder;
    }
    return true;
}

// Files written after the copy are not kept. MNT_DETACH lets the unmount go through even while a
// process still holds the folder.
void SoakRun::unmountDataFolders()
{
    // What the dispatchers left there stays readable beside the folder after the run.
    for (const QString& folder : std::as_const(mounted_)) {
        const QString kept = folder + QStringLiteral(".kept");
        QDir().mkpath(kept);
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            if (file.fileName() != QLatin1String("soak-filler"))
                QFile::copy(file.filePath(), kept + u'/' + file.fileName());
        }
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }
    // Cleared so a second call, such as from the destructor after a failed mount, does nothing.
    mounted_.clear();
}

// Returns false when the database could not be taken; advanceFaults() then leaves the fault
// unstarted and tries again at the next tick. With a server, both database faults stop it.
bool SoakRun::holdDatabase()
{
    if (server_)
        return server_->stop(QStringLiteral("fast"));
    if (!holder_.isValid()) {
        holder_ =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("soak-holder"));
        holder_.setDatabaseName(ProgramPaths::databaseLocation());
        // A busy timeout of 0 makes BEGIN EXCLUSIVE fail at once while a dispatcher writes,
        // instead of blocking the ticker.
        holder_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    }
    // Taken between two writes of the dispatchers; tried again at the next tick.
    return holder_.open() && QSqlQuery(holder_).exec(QStringLiteral("BEGIN EXCLUSIVE"));
}

// A server that does not come back is recorded in setbacks_, which check() adds to the failures.
void SoakRun::releaseDatabase()
{
    if (server_) {
        if (!server_->start())
            setbacks_ << QStringLiteral("the PostgreSQL server did not start again: ") +
                             server_->error();
        return;
    }
    // The commit ends the exclusive transaction and frees the file for the dispatchers.
    QSqlQuery(holder_).exec(QStringLiteral("COMMIT"));
    holder_.close();
}

// With PostgreSQL a failed read, such as on a connection cut by a server restart, is followed by
// one read through a newly opened TDmMain; a second failure, or any failure with SQLite, goes to
// the caller.
QList<SoakDatabase::StoredRow> SoakRun::storedRows()
{
    try {
        return SoakDatabase::readRows(*dm_, historyBeforeMs_);
    } catch (const std::exception&) {
        if (!server_)
            throw;
    }
    dm_.reset();
    dm_ = std::make_unique<TDmMain>();
    dm_->OpenDatabase();
    return SoakDatabase::readRows(*dm_, historyBeforeMs_);
}

qint64 SoakRun::warmUpMs() const
{
    // A fifth of the run, at most ten minutes: a 30-minute run warms up for 6 minutes, a 2-hour
    // run for 10.
    return std::min<qint64>(600000, options_.durationMs / 5);
}

// Every workstation lives under root/PCn with its own home, config, cache and runtime folders, so
// no settings are shared between the processes or with the user running the soak.
std::unique_ptr<SoakWorkstation> SoakRun::makeWorkstation(int number)
{
    const QString name = QStringLiteral("PC%1").arg(number);
    const QString home = QDir(options_.root).filePath(name);
    for (const char* folder : {"data", "home", "config", "cache", "runtime"})
        QDir().mkpath(home + u'/' + QLatin1String(folder));
    // Only the owner may use the runtime folder, as XDG_RUNTIME_DIR requires.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList hosts;
    for (int n = 1; n <= options_.workstations; ++n)
        hosts << QStringLiteral("PC%1=127.0.0.%2").arg(n).arg(n + 1);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("MOVEXA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("MOVEXA_DATABASE"), ProgramPaths::databaseLocation());
    env.insert(QStringLiteral("MOVEXA_COMPUTERNAME"), name);
    env.insert(QStringLiteral("MOVEXA_BIND"), QStringLiteral("127.0.0.%1").arg(number + 1));
    env.insert(QStringLiteral("MOVEXA_HOSTS"), hosts.join(u';'));
    env.insert(QStringLiteral("MOVEXA_UDP_PORT"), QString::number(udpPort_));
    env.insert(QStringLiteral("MOVEXA_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("MOVEXA_USB"), QStringLiteral("sim"));
    // The bus setUp() made for this number, so the buses must exist before the workstations are
    // made.
    env.insert(QStringLiteral("MOVEXA_USB_SIM"), busNames_[number - 1]);
    env.insert(QStringLiteral("MOVEXA_SOAK_CONTROL"),
               uniqueSocketName(QStringLiteral("movexa-soak-") + name));
    // No sound card is needed: the alarm plays to nowhere.
    env.insert(QStringLiteral("MOVEXA_SOUND_SILENT_OUTPUT"), QStringLiteral("1"));
    // Not inherited from the environment of the soak run.
    env.remove(QStringLiteral("MOVEXA_SYNC_KEY"));
    return std::make_unique<SoakWorkstation>(name, options_.program, env,
                                             home + QStringLiteral("/output.txt"));
}

SoakFigures SoakRun::run()
{
    // The figures always carry the engine and seed, even when the run fails early.
    SoakFigures figures;
    figures.engine = options_.engine;
    figures.seed = options_.seed;
    try {
        setUp();
    } catch (const std::exception& error) {
        figures.failures << QStringLiteral("set-up: ") + QString::fromUtf8(error.what());
        return figures;
    }
    // The schedule starts once every workstation is up.
    QEventLoop loop;
    // The wait ends when all workstations are ready, after 60 s, or on a stop signal.
    QElapsedTimer waiting;
    waiting.start();
    QTimer poll;
    poll.setInterval(TickMs);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        bool ready = true;
        for (const auto& station : workstations_)
            ready = ready && station->isReady();
        if (ready || waiting.elapsed() > 60000 || stopRequested)
            loop.quit();
    });
    poll.start();
    loop.exec();
    poll.stop();
    // The workstations that did start are stopped here, and their unexpected exits added.
    if (stopRequested) {
        figures.failures << QStringLiteral("stopped by a signal before the schedule started");
        stopWorkstations(figures);
        return figures;
    }
    for (const auto& station : workstations_) {
        if (!station->isReady())
            figures.failures << station->name() + QStringLiteral(" did not start");
    }
    // Any workstation that did not start ends the run before the schedule.
    if (!figures.failures.isEmpty())
        return figures;

    // Made only now, so the schedule's times count from this clock_.
    schedule_ = SoakSchedule::make(options_.seed, options_.durationMs, options_.workstations,
                                   SoakDatabase::LiftCount, kinds_);
    clock_.start();
    ticker_.start();
    // Play the schedule, then drain: until everything came in, or the drain time is over.
    qint64 drainedAt = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &loop, [&] {
        if (stopRequested) {
            loop.quit();
            return;
        }
        const qint64 elapsed = clock_.elapsed();
        if (elapsed < options_.durationMs)
            return;
        if (drainedAt == 0 && drained())
            drainedAt = elapsed;
        if ((drainedAt > 0 && elapsed - drainedAt >= SettleMs) ||
            elapsed > options_.durationMs + options_.drainMs)
            loop.quit();
    });
    // Once a second, since drained() reads the journals and the database.
    watch.start(1000);
    loop.exec();
    ticker_.stop();
    figures.durationMs = clock_.elapsed();
    // The last figures are taken before the workstations are stopped.
    sampleUse(true);
    if (stopRequested)
        // What was placed last has not had its time to arrive: no count of lost calls.
        figures.failures << QStringLiteral("stopped by a signal after %1 s of %2")
                                .arg(figures.durationMs / 1000)
                                .arg(options_.durationMs / 1000);
    else
        check(figures);
    // The workstations are stopped and their unexpected exits collected after either branch.
    stopWorkstations(figures);
    return figures;
}

// Each running workstation gets 20 s to stop; unexpected exits are added for every one, running or
// not.
void SoakRun::stopWorkstations(SoakFigures& figures)
{
    for (const auto& station : workstations_) {
        if (station->isRunning() && !station->stop(20000))
            figures.failures << station->name() + QStringLiteral(" did not stop cleanly");
        figures.failures << station->unexpectedExits();
    }
}

// Schedule events are taken only during the schedule's time; pending calls, faults, resolving and
// sampling continue through the drain.
void SoakRun::tick()
{
    const qint64 elapsed = clock_.elapsed();
    if (elapsed < options_.durationMs)
        playDue(elapsed);
    const qint64 now = wallMs();
    for (qsizetype i = 0; i < pending_.size();) {
        // A dueMs of 0 means at once. A placed call is removed without moving i, since the next
        // one slides into its place.
        if (pending_[i].dueMs <= now && tryPlace(pending_[i].event)) {
            pending_.removeAt(i);
            continue;
        }
        // Only calls already due are put back by RetryMs; one due later, such as the call 2 s
        // after a full disk, keeps its time.
        if (pending_[i].dueMs <= now)
            pending_[i].dueMs = now + RetryMs;
        ++i;
    }
    advanceFaults();
    if (elapsed - lastResolveMs_ >= ResolveEveryMs) {
        lastResolveMs_ = elapsed;
        resolveSome();
    }
    sampleUse(false);
}

// Stops at the first event not yet due, so the schedule is taken as ordered by atMs. Calls go to
// pending_ and are placed by tick().
void SoakRun::playDue(qint64 elapsed)
{
    while (nextEvent_ < schedule_.size() && schedule_[nextEvent_].atMs <= elapsed) {
        const SoakEvent& event = schedule_[nextEvent_++];
        switch (event.type) {
        case SoakEvent::Type::Fault:
            startFault(event);
            break;
        case SoakEvent::Type::Burst:
            // A burst is six emergency calls on random lifts and workstations, drawn from
            // burstRandom_.
            for (int i = 0; i < 6; ++i) {
                SoakEvent call;
                call.type = SoakEvent::Type::Emergency;
                call.lift = int(burstRandom_.bounded(SoakDatabase::LiftCount));
                call.workstation = 1 + int(burstRandom_.bounded(options_.workstations));
                pending_.append({call, 0});
            }
            break;
        default:
            // Any other type is queued as it is; tryPlace() drops those that are not calls.
            pending_.append({event, 0});
        }
    }
}

// The number is read from the fourth character on: HLV0002 gives 2 and bus buses_[1]. A serial
// that reads as 0 or too high is clamped onto the first or last bus.
BoardSimulator& SoakRun::busOf(const QString& board) const
{
    // HLV0001… is on the bus of PC1…; the service board on the first.
    const int workstation = board == SoakDatabase::ServiceBoard ? 1 : board.mid(3).toInt();
    return *buses_[size_t(std::clamp(workstation, 1, int(buses_.size())) - 1)];
}

// A board is ready once it is open and the dispatcher has sent it that command since its log was
// last cleared; endFault() clears the log so that a board plugged in again or a restarted
// dispatcher counts only after it prepared the board anew.
bool SoakRun::boardReady(const QString& serial) const
{
    BoardSimulator& boards = busOf(serial);
    return boards.isOpen(serial) && boards.commandLog(serial).contains(QStringLiteral("AT@MOD?"));
}

// Returns false to have the call tried again later, true when it was placed or is no call at all.
// Service calls always go through the service board on workstation 1.
bool SoakRun::tryPlace(const SoakEvent& event)
{
    Placement placement;
    placement.lift = event.lift;
    const QString caller = QStringLiteral("+420") + SoakDatabase::liftPhone(event.lift);
    switch (event.type) {
    case SoakEvent::Type::Emergency:
    case SoakEvent::Type::Service: {
        const bool emergency = event.type == SoakEvent::Type::Emergency;
        const int station = emergency ? event.workstation : 1;
        const QString board =
            emergency ? SoakDatabase::emergencyBoard(station) : SoakDatabase::ServiceBoard;
        // A board nobody listens to rings on; the call comes when a dispatcher has it again.
        if (!workstations_[size_t(station - 1)]->isReady() || !boardReady(board))
            return false;
        // The placement time is taken before the call, so the time of receipt can only come after
        // it unless clocks differ.
        placement.atMs = wallMs();
        if (!busOf(board).placeCall(board, caller, SoakDatabase::liftSerial(event.lift)))
            return false;
        placement.table = emergency ? QStringLiteral("Volani") : QStringLiteral("Services");
        placement.where = board;
        break;
    }
    case SoakEvent::Type::Sms: {
        placement.atMs = wallMs();
        const QString stamp = QDateTime::fromMSecsSinceEpoch(placement.atMs)
                                  .toString(QStringLiteral("yy/MM/dd,hh:mm:ss+04"));
        // Storing on the SIM cannot fail, so an SMS is placed at once, whatever the modem's state.
        modem_->storeSms(caller, stamp, smsText(event.variant, event.lift));
        placement.table = QStringLiteral("Errors");
        placement.where = QStringLiteral("SIM");
        break;
    }
    default:
        return true;
    }
    // Each placement is counted in the period it was made in: quiet, a fault kind, or after one.
    placement.period = periodNow();
    placements_.append(placement);
    return true;
}

// The first started fault in faults_ names the period. Otherwise the newest ended fault within
// RecoveryMs does: a fault ended at wall time 100000 gives its after-period at 120000 and quiet at
// 131000.
QString SoakRun::periodNow() const
{
    for (const ActiveFault& fault : faults_) {
        if (fault.started)
            return fault.kind;
    }
    // The time after a fault, while what it held back comes in, is not a quiet one.
    const qint64 now = wallMs();
    for (auto it = faultPeriods_.crbegin(); it != faultPeriods_.crend(); ++it) {
        if (now - it->second.second < RecoveryMs)
            return QStringLiteral("after ") + it->first;
    }
    return QStringLiteral("quiet");
}

// Only queued: advanceFaults() starts it once its conditions hold, so it may begin some ticks
// after its time in the schedule.
void SoakRun::startFault(const SoakEvent& event)
{
    ActiveFault fault;
    fault.kind = event.fault;
    fault.workstation = event.workstation;
    faults_.append(fault);
}

// Runs on every tick. A started fault whose time is over is ended and its span recorded for
// periodNow(); one not yet started is tried, and when it cannot start now, it stays in faults_
// unstarted and is tried again at the next tick.
void SoakRun::advanceFaults()
{
    const qint64 now = wallMs();
    for (qsizetype i = 0; i < faults_.size();) {
        ActiveFault& fault = faults_[i];
        if (fault.started) {
            if (now >= fault.untilMs) {
                endFault(fault);
                faultPeriods_.append({fault.kind, {fault.fromMs, now}});
                faults_.removeAt(i);
                continue;
            }
            ++i;
            continue;
        }
        SoakWorkstation& station = *workstations_[size_t(fault.workstation - 1)];
        if (fault.kind == QLatin1String("database-held") ||
            fault.kind == QLatin1String("server-stopped")) {
            if (!holdDatabase()) {
                ++i;
                continue;
            }
        } else if (fault.kind == QLatin1String("server-restart")) {
            // As a crash and the service manager starting it again.
            if (!server_->stop(QStringLiteral("immediate")) || !server_->start())
                setbacks_ << QStringLiteral("the PostgreSQL server did not restart: ") +
                                 server_->error();
        } else if (fault.kind == QLatin1String("journal-disk-full")) {
            // Nothing on this workstation's disk, and the database away: the calls it takes
            // meanwhile are held in memory only.
            if (!fillDisk(dataFolder(fault.workstation)))
                setbacks_ << QStringLiteral("the disk of %1 could not be filled")
                                 .arg(dataFolder(fault.workstation));
            // When the database cannot be held, the filler is removed so the disk is not left full
            // while waiting; the next tick fills it again.
            if (!holdDatabase()) {
                QFile::remove(dataFolder(fault.workstation) + QStringLiteral("/soak-filler"));
                ++i;
                continue;
            }
            // One emergency call is placed on this workstation 2 s later, so a call comes in while
            // its disk is full and the database is away.
            SoakEvent call;
            call.type = SoakEvent::Type::Emergency;
            call.lift = int(burstRandom_.bounded(SoakDatabase::LiftCount));
            call.workstation = fault.workstation;
            pending_.append({call, now + 2000});
        } else if (fault.kind == QLatin1String("board-unplugged")) {
            // Kept in the fault so endFault() plugs the same board in again.
            fault.board = SoakDatabase::emergencyBoard(fault.workstation);
            busOf(fault.board).unplug(fault.board);
        } else if (fault.kind == QLatin1String("modem-silent")) {
            modem_->setSilent(true);
        } else if (fault.kind == QLatin1String("dispatcher-killed")) {
            // Only a ready dispatcher is killed; endFault() starts it again.
            if (!station.isReady()) {
                ++i;
                continue;
            }
            station.kill();
        } else if (fault.kind.startsWith(QLatin1String("udp-"))) {
            if (!station.isReady()) {
                ++i;
                continue;
            }
            // Everything this workstation hears from the others is lost, or comes 3 s late.
            station.command(fault.kind == QLatin1String("udp-dropped")
                                ? QStringLiteral("udp drop 100")
                                : QStringLiteral("udp delay 3000"));
        }
        // Its length comes from SoakSchedule; faults count as injected only once they really
        // started.
        fault.started = true;
        fault.fromMs = now;
        fault.untilMs = now + SoakSchedule::faultLengthMs(fault.kind);
        ++faultsInjected_[fault.kind];
        std::printf("[soak] %s %s (PC%d)\n", qPrintable(timeText(now)), qPrintable(fault.kind),
                    fault.workstation);
        std::fflush(stdout);
        ++i;
    }
}

// Undoes each kind of fault started by advanceFaults(); kinds with nothing to undo here need
// nothing.
void SoakRun::endFault(ActiveFault& fault)
{
    if (fault.kind == QLatin1String("database-held") ||
        fault.kind == QLatin1String("server-stopped")) {
        releaseDatabase();
    } else if (fault.kind == QLatin1String("journal-disk-full")) {
        // The filler goes before the database is released, so the dispatcher finds room for its
        // journal again.
        QFile::remove(dataFolder(fault.workstation) + QStringLiteral("/soak-filler"));
        releaseDatabase();
    } else if (fault.kind == QLatin1String("board-unplugged")) {
        // The log is cleared before plugging, so boardReady() waits until the dispatcher has
        // prepared the board again.
        busOf(fault.board).clearCommandLog(fault.board);
        busOf(fault.board).plug(fault.board);
    } else if (fault.kind == QLatin1String("modem-silent")) {
        modem_->setSilent(false);
    } else if (fault.kind == QLatin1String("dispatcher-killed")) {
        // Its boards report ready again only after the new process prepared them.
        const QString board = SoakDatabase::emergencyBoard(fault.workstation);
        busOf(board).clearCommandLog(board);
        if (fault.workstation == 1)
            busOf(SoakDatabase::ServiceBoard).clearCommandLog(SoakDatabase::ServiceBoard);
        // The new process logs in through the becameReady connection made in setUp().
        workstations_[size_t(fault.workstation - 1)]->start();
    } else if (fault.kind.startsWith(QLatin1String("udp-"))) {
        workstations_[size_t(fault.workstation - 1)]->command(QStringLiteral("udp normal"));
    }
}

// The first ready workstation acts as the operator. Its answer to open is OK followed by the keys
// of the open calls; each key's first sighting is kept in firstSeenOpen_.
void SoakRun::resolveSome()
{
    // The operators read and acknowledge the messages their workstations show.
    if (clock_.elapsed() - lastAckMs_ >= AcknowledgeEveryMs) {
        lastAckMs_ = clock_.elapsed();
        for (const auto& station : workstations_) {
            if (station->isReady())
                station->command(QStringLiteral("ack"));
        }
    }
    SoakWorkstation* operatorStation = nullptr;
    for (const auto& station : workstations_) {
        if (station->isReady()) {
            operatorStation = station.get();
            break;
        }
    }
    if (!operatorStation)
        return;
    operatorStation->command(
        QStringLiteral("open"), [this, operatorStation](const QString& answer) {
            if (!answer.startsWith(QLatin1String("OK")))
                return;
            const qint64 now = wallMs();
            int resolved = 0;
            // A call is resolved when every ready workstation has alarmed it, or when it has been
            // open over ResolveAnywayMs; at most two per answer, so calls are resolved a few at a
            // time.
            for (const QString& word : answer.mid(2).split(u' ', Qt::SkipEmptyParts)) {
                const qint64 key = word.toLongLong();
                qint64& seen = firstSeenOpen_[key];
                if (seen == 0)
                    seen = now;
                bool everywhere = true;
                for (const auto& station : workstations_)
                    everywhere = everywhere && (!station->isReady() || station->alarmedAt(key) > 0);
                if ((everywhere || now - seen > ResolveAnywayMs) && resolved < 2) {
                    ++resolved;
                    // As an operator does: takes the call, then resolves it.
                    operatorStation->command(QStringLiteral("take %1").arg(key));
                    operatorStation->command(QStringLiteral("resolve %1").arg(key));
                }
            }
        });
}

// Drained means nothing pending, no fault active, the SIM empty, every workstation ready, no
// journal left over, and in each table at least as many new rows as placements. Only counts are
// compared here; check() matches the calls one by one. A failing read counts as not drained.
bool SoakRun::drained()
{
    if (!pending_.isEmpty() || !faults_.isEmpty() || !modem_->storedSms().isEmpty())
        return false;
    QStringList folders;
    for (const auto& station : workstations_) {
        if (!station->isReady())
            return false;
        folders << QDir(options_.root).filePath(station->name() + QStringLiteral("/data"));
    }
    if (!SoakDatabase::leftInJournals(folders).isEmpty())
        return false;
    try {
        QMap<QString, int> stored;
        for (const SoakDatabase::StoredRow& row : storedRows())
            ++stored[row.table];
        QMap<QString, int> placed;
        for (const Placement& placement : placements_)
            ++placed[placement.table];
        for (auto it = placed.begin(); it != placed.end(); ++it) {
            if (stored.value(it.key()) < it.value())
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Restarts are recorded on every call. Figures are read from /proc only for a first sample of a
// new process and at the end, so most ticks read nothing.
void SoakRun::sampleUse(bool last)
{
    const qint64 elapsed = clock_.elapsed();
    for (const auto& station : workstations_) {
        SoakFigures::Workstation& use = use_[station->name()];
        use.restarts = station->restarts();
        if (!station->isRunning())
            continue;
        const qint64 pid = station->pid();
        // At the end, a process other than the one of the first figures leaves last empty, so
        // measuredMs() is 0 and no growth is judged.
        if (last) {
            // Growth is told only of a process that lived from its first figures to the end.
            if (use.firstPid == pid)
                use.last = ProcessUse::read(pid, elapsed);
            else
                use.last = ProcessUse();
            continue;
        }
        // A process is followed once it and the run are past the warm-up: its caches filled,
        // its lists loaded. One started again is followed anew once it is as old.
        if (use.firstPid != pid && elapsed >= warmUpMs() &&
            wallMs() - station->startedAtMs() >= warmUpMs()) {
            // With a 6-minute warm-up, a process up from the start is first read at 6 minutes; one
            // started again at 20 minutes is first read at 26.
            use.first = ProcessUse::read(pid, elapsed);
            use.firstPid = pid;
        }
    }
}

// Counts, latencies and failures come from matching placements to stored rows. Placements and rows
// are paired by position within their key, so when a call is missing, the latest placement of that
// key is the one reported as lost.
void SoakRun::check(SoakFigures& figures)
{
    QList<SoakDatabase::StoredRow> rows;
    try {
        rows = storedRows();
    } catch (const std::exception& error) {
        figures.failures << QStringLiteral("the database cannot be read: ") +
                                QString::fromUtf8(error.what());
        return;
    }
    const QMap<QString, QString> kindOf{{QStringLiteral("Volani"), QStringLiteral("emergency")},
                                        {QStringLiteral("Services"), QStringLiteral("service")},
                                        {QStringLiteral("Errors"), QStringLiteral("sms")}};
    // Placements and rows of one table, lift and board (or the SIM), each in time order: the
    // n-th call placed is the n-th row.
    using CallKey = std::tuple<QString, int, QString>;
    QMap<CallKey, QList<const Placement*>> placed;
    for (const Placement& placement : placements_)
        placed[{placement.table, placement.lift, placement.where}].append(&placement);
    QMap<CallKey, QList<const SoakDatabase::StoredRow*>> stored;
    for (const SoakDatabase::StoredRow& row : rows) {
        // A row with no lift cannot be matched; it is reported and left out.
        if (row.lift < 0) {
            figures.failures << QStringLiteral("%1 %2 stored at %3 with no lift")
                                    .arg(row.table)
                                    .arg(row.key)
                                    .arg(timeText(row.timeMs));
            continue;
        }
        stored[{row.table, row.lift, row.where}].append(&row);
    }
    // Each of the three kinds appears in the figures, even with no calls.
    for (const QString& kind : kindOf)
        figures.kinds[kind];
    QMap<QString, int> lostDuring; // by period
    std::set<CallKey> keys;
    // The union of keys, so rows with no placement at all still count as duplicates.
    for (auto it = placed.begin(); it != placed.end(); ++it)
        keys.insert(it.key());
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys.insert(it.key());
    for (const auto& key : keys) {
        const QList<const Placement*> calls = placed.value(key);
        const QList<const SoakDatabase::StoredRow*> found = stored.value(key);
        SoakFigures::Kind& kind = figures.kinds[kindOf.value(std::get<0>(key))];
        kind.placed += int(calls.size());
        kind.stored += int(std::min(calls.size(), found.size()));
        const QString lift = SoakDatabase::liftSerial(std::get<1>(key));
        // With 3 placed and 2 found, the third placement is lost, and its period counts against
        // that fault kind below.
        for (qsizetype n = found.size(); n < calls.size(); ++n) {
            ++kind.lost;
            ++lostDuring[calls[n]->period];
            figures.failures << QStringLiteral("lost: %1 call from lift %2 placed at %3 on %4 is "
                                               "not in the database")
                                    .arg(kindOf.value(std::get<0>(key)), lift,
                                         timeText(calls[n]->atMs), calls[n]->where);
        }
        for (qsizetype n = calls.size(); n < found.size(); ++n) {
            ++kind.duplicates;
            figures.failures << QStringLiteral("duplicate: %1 %2 of lift %3 received at %4 was "
                                               "never placed (or is there twice)")
                                    .arg(std::get<0>(key))
                                    .arg(found[n]->key)
                                    .arg(lift, timeText(found[n]->timeMs));
        }
        // Time of receipt minus placement time. An SMS may take up to 180 s, others 60 s, and none
        // may come more than 2 s early.
        for (qsizetype n = 0; n < std::min(calls.size(), found.size()); ++n) {
            const Placement& call = *calls[n];
            const SoakDatabase::StoredRow& row = *found[n];
            const qint64 toRow = row.timeMs - call.atMs;
            figures.toRowMs[call.period].append(toRow);
            const qint64 bound =
                row.table == QLatin1String("Errors") ? SmsReceiptBoundMs : ReceiptBoundMs;
            if (toRow > bound || toRow < -ReceiptEarlyMs)
                figures.failures << QStringLiteral("%1 %2 of lift %3 placed at %4 has the time of "
                                                   "receipt %5")
                                        .arg(std::get<0>(key))
                                        .arg(row.key)
                                        .arg(lift, timeText(call.atMs), timeText(row.timeMs));
            // Only emergency calls are alarmed on the workstations.
            if (row.table != QLatin1String("Volani"))
                continue;
            qint64 lastAlarm = 0;
            bool complete = true;
            // A workstation that did not alarm but was down from 1 s before the call to 30 s after
            // it counts only as a missed alarm; one that was up is a failure.
            for (const auto& station : workstations_) {
                const qint64 alarmed = station->alarmedAt(row.key);
                if (alarmed == 0 &&
                    station->wasDownDuring(call.atMs - 1000, call.atMs + AlarmDueMs)) {
                    ++figures.alarmsMissedWhileDown;
                    complete = false;
                    continue;
                }
                if (alarmed == 0) {
                    complete = false;
                    figures.failures
                        << QStringLiteral("not alarmed: emergency call %1 of lift %2 "
                                          "placed at %3 on %4 never alarmed on %5")
                               .arg(row.key)
                               .arg(lift, timeText(call.atMs), call.where, station->name());
                    continue;
                }
                lastAlarm = std::max(lastAlarm, alarmed);
            }
            // Time to alarm everywhere is the latest alarm minus the placement, taken only when
            // every workstation alarmed.
            if (complete && lastAlarm > 0)
                figures.toAlarmMs[call.period].append(lastAlarm - call.atMs);
            // The writer alarms as soon as its commit returns: the first alarm stands for it.
            qint64 firstAlarm = 0;
            for (const auto& station : workstations_) {
                const qint64 alarmed = station->alarmedAt(row.key);
                if (alarmed > 0 && (firstAlarm == 0 || alarmed < firstAlarm))
                    firstAlarm = alarmed;
            }
            for (const auto& station : workstations_) {
                if (const qint64 alarmed = station->alarmedAt(row.key); alarmed > 0)
                    figures.commitToAlarmMs[station->name()].append(alarmed - firstAlarm);
            }
        }
    }
    // An SMS still on the SIM was never taken by the dispatchers.
    if (!modem_->storedSms().isEmpty())
        figures.failures
            << QStringLiteral("%1 SMS left on the SIM").arg(modem_->storedSms().size());
    QStringList folders;
    for (const auto& station : workstations_)
        folders << QDir(options_.root).filePath(station->name() + QStringLiteral("/data"));
    // Whatever is still in a journal never reached the database.
    for (const QString& left : SoakDatabase::leftInJournals(folders))
        figures.failures << QStringLiteral("left in a journal: ") + left;
    // Survived is all or nothing per kind: a single call lost while any fault of the kind was
    // active gives 0. Calls lost in its after-period count under their own period, not this kind.
    for (auto it = faultsInjected_.begin(); it != faultsInjected_.end(); ++it) {
        figures.faultsInjected[it.key()] = it.value();
        // Survived when no call placed during a fault of the kind went missing.
        figures.faultsSurvived[it.key()] = lostDuring.value(it.key()) > 0 ? 0 : it.value();
    }
    // Runs of ten minutes or less must have injected every fault kind the run allows.
    for (const QString& kind : std::as_const(kinds_)) {
        if (options_.durationMs <= 10 * 60 * 1000 && !faultsInjected_.contains(kind))
            figures.failures << QStringLiteral("fault %1 was never injected").arg(kind);
    }
    figures.workstations = use_;
    // Only processes followed for at least 20 minutes are judged: one growing from 200000 kB to
    // 212000 kB over 60 minutes grew 6 % per hour and is reported.
    for (auto it = use_.cbegin(); it != use_.cend(); ++it) {
        // Over a long enough span, a process whose memory keeps growing is a leak.
        if (it->measuredMs() >= MemorySpanMs && it->rssGrowthPerHour() > MemoryGrowthPerHour)
            figures.failures << QStringLiteral("%1: memory grew by %2 % per hour (RSS %3 -> %4 "
                                               "kB over %5 min)")
                                    .arg(it.key())
                                    .arg(it->rssGrowthPerHour(), 0, 'f', 1)
                                    .arg(it->first.rssKb)
                                    .arg(it->last.rssKb)
                                    .arg(it->measuredMs() / 60000);
    }
    // Setbacks of the fault machinery come last among the failures.
    figures.failures << setbacks_;
}
