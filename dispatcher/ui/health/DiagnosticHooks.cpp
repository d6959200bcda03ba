/*
 * Turns on optional diagnostics from environment variables. The constructor can replace Clock's
 * time-of-day and elapsed sources with system time plus offsets. Those offsets are read from files
 * and re-read every 250 ms, and are held in shared atomics that the clock lambdas capture.
 * attach() must run next, since it sets dm_ and window_, which every trace slot dereferences. It
 * shortens timers, installs file-driven health checks and soak control, and, when tracing is on,
 * connects signals to slots that each print one flushed stdout line per event.
 */
#include "DiagnosticHooks.h"

#include "ui_TFrmMain.h"

#include "AlarmConsole.h"
#include "AlarmRepeat.h"
#include "AlarmState.h"
#include "AlertPlayer.h"
#include "BackupSchedule.h"
#include "CallEscalation.h"
#include "CallList.h"
#include "CallsPage.h"
#include "Clock.h"
#include "HealthConsole.h"
#include "HealthMonitor.h"
#include "LiftGlobal.h"
#include "NewCallWatch.h"
#include "RecordListPage.h"
#include "RefreshRequests.h"
#include "SoakControl.h"
#include "SoundPlayback.h"
#include "SqlDataSet.h"
#include "SupervisionConsole.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "UdpCast.h"
#include "UdpRequest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {
// A test that rewrites an offset file sees the change in the clocks within about a quarter of a
// second.
constexpr int clockOffsetPollMs = 250;

// Keeps every trace field a single non-empty word, so a reader splitting a line on spaces finds
// each field in its place.
QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}
} // namespace

DiagnosticHooks::DiagnosticHooks()
    : clockOffsetFile_(qEnvironmentVariable("MOVEXA_CLOCK_OFFSET_FILE")),
      elapsedOffsetFile_(qEnvironmentVariable("MOVEXA_ELAPSED_OFFSET_FILE")),
      clockOffsetMs_(std::make_shared<std::atomic<qint64>>(0)),
      elapsedOffsetMs_(std::make_shared<std::atomic<qint64>>(0))
{
    // With neither file named, Clock keeps its own sources and no timer is created; the destructor
    // relies on that null timer to leave Clock alone.
    if (clockOffsetFile_.isEmpty() && elapsedOffsetFile_.isEmpty())
        return;
    // Read once before the sources are installed, so the first clock reading already carries the
    // offset.
    readClockOffsets();
    // The lambda holds its own shared_ptr to the atomic, so the value it reads lives as long as
    // the source does; the timer's store and a reader's load do not race.
    Clock::setSource([offset = clockOffsetMs_] {
        return QDateTime::currentDateTimeUtc().addMSecs(offset->load());
    });
    Clock::setElapsedSource([offset = elapsedOffsetMs_] {
        // msecsSinceReference is the monotonic clock's reading; for example 5000 ms plus an offset
        // of 60000 gives 65000.
        QElapsedTimer monotonic;
        monotonic.start();
        return monotonic.msecsSinceReference() + offset->load();
    });
    // Parented to this object, so it is deleted with it and its existence marks that the sources
    // were replaced.
    clockOffsetTimer_ = new QTimer(this);
    clockOffsetTimer_->setInterval(clockOffsetPollMs);
    connect(clockOffsetTimer_, &QTimer::timeout, this, &DiagnosticHooks::readClockOffsets);
    clockOffsetTimer_->start();
}

DiagnosticHooks::~DiagnosticHooks()
{
    // Only hooks that installed the clock sources put them back.
    if (clockOffsetTimer_)
        Clock::resetSource();
}

namespace {

// An integer in a file that a test rewrites while the program runs; none when it cannot be read
// (a file caught half written keeps the offset as it was).
std::optional<qint64> readOffset(const QString& path)
{
    QFile file(path);
    // A missing path or a file that cannot be opened leaves the caller's offset unchanged.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // trimmed drops the trailing newline: "42\n" gives 42, while "" or "4x" fail the conversion
    // and give none.
    const qint64 offset = file.readAll().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(offset) : std::nullopt;
}

} // namespace

void DiagnosticHooks::readClockOffsets()
{
    // The time-of-day offset may move either way, setting the clock ahead or back.
    if (const std::optional<qint64> offset = readOffset(clockOffsetFile_))
        clockOffsetMs_->store(*offset);
    // The elapsed offset only rises: after 5000, a file saying 3000 is ignored, so the elapsed
    // clock never runs back.
    if (const std::optional<qint64> offset = readOffset(elapsedOffsetFile_);
        offset && *offset > elapsedOffsetMs_->load())
        elapsedOffsetMs_->store(*offset);
}

void DiagnosticHooks::attach(TDmMain& dataModule, TFrmMain& window)
{
    dm_ = &dataModule;
    window_ = &window;
    bool ok = false;
    // ok is false when the variable is unset or not a number, so only a parsed positive value
    // changes the interval; the timer belongs to the channel, which may be absent.
    const int refreshMs = qEnvironmentVariableIntValue("MOVEXA_PEER_REFRESH_MS", &ok);
    if (ok && refreshMs > 0 && dm_->udpCast())
        dm_->udpCast()->refreshTimer()->setInterval(refreshMs);
    const int watchMs = qEnvironmentVariableIntValue("MOVEXA_NEW_CALL_WATCH_MS", &ok);
    // Set but zero or negative stops the watch; unset leaves it as it is.
    if (NewCallWatch* watch = window.alarmConsole().newCallWatch(); ok && watch) {
        if (watchMs > 0)
            watch->timer()->setInterval(watchMs);
        else
            watch->timer()->stop();
    }
    const int escalationMs = qEnvironmentVariableIntValue("MOVEXA_ESCALATION_CHECK_MS", &ok);
    if (CallEscalation* escalation = window.supervision().escalation();
        ok && escalationMs > 0 && escalation)
        escalation->TmrEscalation()->setInterval(escalationMs);
    // The health overrides apply whether or not tracing is on.
    attachHealth();
    if (const QString control = qEnvironmentVariable("MOVEXA_SOAK_CONTROL"); !control.isEmpty()) {
        // The control object is parented to this; when listen fails it stays, and only a line on
        // stderr tells why.
        auto* soak = new SoakControl(dataModule, window, this);
        if (!soak->listen(control))
            std::fprintf(stderr, "Movexa: soak control %s: %s\n", qPrintable(control),
                         qPrintable(soak->errorString()));
    }
    // Everything below runs only when the trace variable is exactly "1".
    if (qEnvironmentVariable("MOVEXA_TRACE") != QLatin1String("1"))
        return;
    // Connected after the window's and the channel's own handlers, so the trace shows their
    // outcome.
    connect(dm_->refreshRequests(), &RefreshRequests::udpRequestPosted, this,
            &DiagnosticHooks::traceRequest);
    connect(dm_->refreshRequests(), &RefreshRequests::sentLater, this, [this](const QString& text) {
        // The delayed request arrives as one text with CRLF-separated lines; the split gives the
        // list UdpRequest::Value searches.
        const QStringList request = text.split(QStringLiteral("\r\n"));
        print(QStringLiteral("later table=%1 key=%2")
                  .arg(orDash(UdpRequest::Value(request, QStringLiteral("TABLENAME"))),
                       orDash(UdpRequest::Value(request, QStringLiteral("KEY")))));
    });
    // Both peer traces read the channel's peer list, so they are wired only when a channel exists.
    if (dm_->udpCast()) {
        connect(dm_->udpCast()->refreshTimer(), &QTimer::timeout, this,
                &DiagnosticHooks::tracePeers);
        connect(dm_->udpCast(), &TUdpCast::peersChanged, this,
                [this] { print(QStringLiteral("peerlist ") + peerEntries()); });
    }
    AlarmConsole& console = window.alarmConsole();
    // Keys of the calls sounding again, joined as "12,14".
    connect(&console, &AlarmConsole::alarmRepeated, this, [this](const QList<qint64>& keys) {
        QStringList calls;
        for (const qint64 key : keys)
            calls << QString::number(key);
        traceAlarm(QStringLiteral("repeat calls=") + calls.join(QLatin1Char(',')));
    });
    connect(&console, &AlarmConsole::callSilenced, this,
            [this](qint64 key) { traceAlarm(QStringLiteral("silenced key=%1").arg(key)); });
    // listening is 0 both without a channel and with one that is not listening.
    print(QStringLiteral("started computer=%1 listening=%2")
              .arg(LiftGlobal::LocalComputerName)
              .arg(dm_->udpCast() && dm_->udpCast()->isListening() ? 1 : 0));
    if (dm_->udpCast())
        print(QStringLiteral("peerlist ") + peerEntries());
}

void DiagnosticHooks::attachHealth()
{
    HealthMonitor& monitor = window_->health().monitor();
    if (const QString path = qEnvironmentVariable("MOVEXA_CLOCK_SYNC_FILE"); !path.isEmpty())
        monitor.clockCheck().setSource([path]() -> std::optional<bool> {
            const std::optional<qint64> state = readOffset(path);
            return state ? std::optional<bool>(*state != 0) : std::nullopt;
        });
    if (const QString path = qEnvironmentVariable("MOVEXA_DISK_SPACE_FILE"); !path.isEmpty())
        monitor.diskCheck().setSource([path](const QString&) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return DiskSpaceCheck::Space{};
            const QList<QByteArray> numbers = file.readAll().simplified().split(' ');
            if (numbers.size() != 2)
                return DiskSpaceCheck::Space{};
            return DiskSpaceCheck::Space{numbers[0].toLongLong(), numbers[1].toLongLong()};
        });
    bool ok = false;
    const int checkMs = qEnvironmentVariableIntValue("MOVEXA_HEALTH_CHECK_MS", &ok);
    if (ok && checkMs > 0)
        monitor.TmrHealth()->setInterval(checkMs);
    const int backupMs = qEnvironmentVariableIntValue("MOVEXA_BACKUP_CHECK_MS", &ok);
    if (ok && backupMs > 0 && window_->health().backups())
        window_->health().backups()->TmrBackup()->setInterval(backupMs);
    if (const QString path = qEnvironmentVariable("MOVEXA_BLOCK_FILE"); !path.isEmpty()) {
        // Every 100 ms the slot runs on the window thread and sleeps in 20 ms steps while the file
        // exists, so no event is handled until the file is removed.
        auto* poll = new QTimer(this);
        poll->setInterval(100);
        connect(poll, &QTimer::timeout, this, [path] {
            while (QFile::exists(path))
                QThread::msleep(20);
        });
        poll->start();
    }
}

void DiagnosticHooks::traceRequest(const QStringList& request)
{
    // Only REFRESH requests are traced; the other UDP requests are ignored here.
    if (UdpRequest::Value(request, QStringLiteral("UDPREQUEST")) != QLatin1String("REFRESH"))
        return;
    AlarmConsole& console = window_->alarmConsole();
    CallList& calls = console.callList();
    const int callRows = calls.dataSet().rowCount();
    // Counts open calls among the rows the call list has loaded, not the whole table.
    int open = 0;
    for (int row = 0; row < callRows; ++row)
        open += calls.isOpenCall(row) ? 1 : 0;
    // A row of -1 means no selection and is printed as key 0.
    const int callRow = console.callsPage().currentRow();
    RecordListPage& services = console.servicesPage();
    const int serviceRow = services.grid()->currentIndex().row();
    const SoundPlayback* player = console.player().MediaPlayer();
    const QWidget* page = window_->ui()->PgCtrlMain->currentWidget();
    // The five-argument arg fills %1 to %5 in one pass and each later single arg fills the lowest
    // marker left (%6, %7, ...); the second template is formatted on its own, so its %1 to %3 are
    // not taken by the first arguments.
    print(QStringLiteral("request table=%1 key=%2 new=%3 page=%4 alarm=%5 calls=%6 open=%7 "
                         "call=%8 services=%9 service=%10 sound=%11")
              .arg(orDash(UdpRequest::Value(request, QStringLiteral("TABLENAME"))),
                   orDash(UdpRequest::Value(request, QStringLiteral("KEY"))),
                   UdpRequest::Value(request, QStringLiteral("NEWRECORD")).isEmpty()
                       ? QStringLiteral("0")
                       : QStringLiteral("1"),
                   orDash(page ? page->objectName() : QString()),
                   console.alarm().AlarmActive() ? QStringLiteral("1") : QStringLiteral("0"))
              .arg(callRows)
              .arg(open)
              .arg(callRow >= 0 ? calls.key(callRow) : 0)
              .arg(services.list()->rowCount())
              .arg(serviceRow >= 0
                       ? services.list()->value(serviceRow, QStringLiteral("Id")).toLongLong()
                       : 0)
              .arg(orDash(player ? QFileInfo(player->source().toLocalFile()).fileName()
                                 : QString())) +
          QStringLiteral(" escalation=%1 taken=%2 playing=%3")
              .arg(orDash(UdpRequest::Value(request, QStringLiteral("ESCALATION"))),
                   orDash(takenBy(request)),
                   player && player->isPlaying() ? QStringLiteral("1") : QStringLiteral("0")) +
          masterDataState(request));
}

void DiagnosticHooks::traceAlarm(const QString& what)
{
    AlarmConsole& console = window_->alarmConsole();
    const SoundPlayback* player = console.player().MediaPlayer();
    print(what + QStringLiteral(" alarm=%1 playing=%2 waiting=%3")
                     .arg(console.alarm().AlarmActive() ? 1 : 0)
                     .arg(player && player->isPlaying() ? 1 : 0)
                     .arg(console.repeat().waiting().size()));
}

QString DiagnosticHooks::takenBy(const QStringList& request) const
{
    // Only a call announcement names a taker; the call is looked up among the loaded rows, and one
    // not loaded gives an empty field.
    if (UdpRequest::Value(request, QStringLiteral("TABLENAME")) != QLatin1String("Volani"))
        return {};
    CallList& calls = window_->alarmConsole().callList();
    const int row = calls.locate(UdpRequest::Value(request, QStringLiteral("KEY")).toLongLong());
    return row >= 0 ? calls.value(row, CallList::Prevzal).toString() : QString();
}

QString DiagnosticHooks::masterDataState(const QStringList& request) const
{
    // What the lifts list holds after a master-data request: its rows and the announced key.
    const QString dataSet = UdpRequest::Value(request, QStringLiteral("DATASET"));
    // lifts reports -1 while the dataset is closed, and listed is 0 then too.
    SqlDataSet* lifts = dm_->AQbeMobil;
    const bool listed =
        lifts->isOpen() &&
        lifts->locate(QStringLiteral("IdMobil"),
                      UdpRequest::Value(request, QStringLiteral("KEY")).toLongLong()) >= 0;
    return QStringLiteral(" dataset=%1 lifts=%2 listed=%3")
        .arg(orDash(dataSet))
        .arg(lifts->isOpen() ? lifts->rowCount() : -1)
        .arg(listed ? 1 : 0);
}

void DiagnosticHooks::tracePeers()
{
    print(QStringLiteral("peers ") + peerEntries());
}

QString DiagnosticHooks::peerEntries() const
{
    // Read from Clock, so the elapsed offset applies: now 10000 and last heard 9880 print "=120".
    // Callers must check that the channel exists first.
    const qint64 now = Clock::elapsedMs();
    QStringList entries;
    for (const PeerList::Peer& peer : dm_->udpCast()->peerList().peers()) {
        entries << peer.name + u'=' +
                       (peer.lastHeardMs == 0 ? QStringLiteral("never")
                                              : QString::number(now - peer.lastHeardMs));
    }
    return entries.join(u' ');
}

void DiagnosticHooks::print(const QString& text)
{
    // t is taken from the system clock, not from Clock, so the test offsets never shift it; the
    // flush lets a reading process see each line at once.
    std::fprintf(stdout, "trace: t=%lld %s\n", QDateTime::currentMSecsSinceEpoch(),
                 text.toLocal8Bit().constData());
    std::fflush(stdout);
}
