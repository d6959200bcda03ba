/*
 * Sets up the window's unattended running from HealthSettings. It applies the event-file rotation,
 * journal retention and disk limits, and creates a daily backup only for a local database file. It
 * adds a hidden backup warning at the top of the page "System". initConnections feeds the
 * counters, which start at construction, so events before then are not counted. start() opens the
 * metrics endpoint and starts the monitor and backups before announcing readiness. Each request to
 * the endpoint calls snapshot(), which reads these counters and the live state of lines, journal,
 * calls, peers, backups and checks.
 */
#include "HealthConsole.h"

#include "ui_TFrmMain.h"

#include "AlarmConsole.h"
#include "BackupSchedule.h"
#include "CallEscalation.h"
#include "CallList.h"
#include "CallsPage.h"
#include "Clock.h"
#include "DatabaseConnection.h"
#include "EventLog.h"
#include "HealthMonitor.h"
#include "HealthServer.h"
#include "ProgramPaths.h"
#include "PrometheusText.h"
#include "ReceivingLines.h"
#include "RegistrationJournal.h"
#include "ServiceNotifier.h"
#include "SilentLiftCheck.h"
#include "SupervisionConsole.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "TModemInfo.h"
#include "TModems.h"
#include "UdpCast.h"

#include <QLabel>
#include <QVBoxLayout>

// settings_ is declared before monitor_, so it is already read when the body applies its values;
// the label is created with the page "System" as its parent.
HealthConsole::HealthConsole(TFrmMain& window)
    : QObject(&window), window_(window), settings_(HealthSettings::Read(window.dataModule())),
      monitor_(new HealthMonitor(ProgramPaths::home(), window.eventLog(), this)),
      notifier_(new ServiceNotifier(this)), pnlBackupWarning_(new QLabel(window.ui()->TaShtSystem))
{
    window_.eventLog().setRotation(settings_.eventFileMaxBytes, settings_.eventFilesKept);
    window_.registrationJournal().setKeepCommittedMinutes(settings_.keepCommittedMinutes);
    monitor_->diskCheck().setLimits(settings_.diskMinFreeBytes, settings_.diskMinFreePercent);
    const QString database = ProgramPaths::databaseLocation();
    // A database given as a URL has no local file to copy, so backups() stays null.
    if (!DatabaseConnection::isUrl(database))
        backups_ = new BackupSchedule(database, settings_.backupFolder, settings_.backupTime,
                                      settings_.backupKeep, this);
    // A failed backup stays in sight on the page "System" until one succeeds.
    pnlBackupWarning_->setObjectName(QStringLiteral("PnlBackupWarning"));
    pnlBackupWarning_->setWordWrap(true);
    pnlBackupWarning_->setAutoFillBackground(true);
    pnlBackupWarning_->setFrameShape(QFrame::Box);
    pnlBackupWarning_->setMargin(6);
    pnlBackupWarning_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pnlBackupWarning_->setPalette(CallsPage::WarningPalette(pnlBackupWarning_->palette()));
    pnlBackupWarning_->hide();
    auto* layout = window_.ui()->TaShtSystemLayout;
    // Index 0 puts the warning above everything else on the page.
    layout->insertWidget(0, pnlBackupWarning_);
    initConnections();
}

HealthConsole::~HealthConsole() = default;

void HealthConsole::initConnections()
{
    connect(monitor_, &HealthMonitor::warningChanged, &window_.alarmConsole().callsPage(),
            &CallsPage::ShowHealthState);
    connect(&window_.dataModule(), &TDmMain::refreshRequested, this,
            [this](const QString&, const QString& tableName, bool newRecord, const QVariant&) {
                countRecord(tableName, newRecord);
            });
    connect(&window_.alarmConsole().callList(), &CallList::callResolved, this,
            [this] { ++takenCalls_; });
    if (CallEscalation* escalation = window_.supervision().escalation())
        connect(escalation, &CallEscalation::escalated, this, [this] { ++escalations_; });
    if (backups_)
        connect(backups_, &BackupSchedule::finished, this, &HealthConsole::backupFinished);
}

void HealthConsole::countRecord(const QString& tableName, bool newRecord)
{
    // Only new records count: a new row in Volani adds one emergency call, while updates and other
    // tables add nothing.
    if (!newRecord)
        return;
    if (tableName == QLatin1String("Volani"))
        ++emergencyCalls_;
    else if (tableName == QLatin1String("Services"))
        ++serviceCalls_;
    else if (tableName == QLatin1String("Errors"))
        ++errorMessages_;
}

void HealthConsole::start()
{
    startServer();
    monitor_->start();
    if (backups_)
        backups_->start();
    // Readiness is sent only after the endpoint, the checks and the backups have been started.
    notifier_->ready(QStringLiteral("Movexa běží"));
}

void HealthConsole::stop()
{
    notifier_->stopping();
}

void HealthConsole::startServer()
{
    // Without an address no server is created and server() stays null.
    if (settings_.metricsAddress.isEmpty())
        return;
    const std::optional<HealthServer::Address> address =
        HealthServer::parseAddress(settings_.metricsAddress);
    if (!address) {
        window_.LogEvent(QStringLiteral("Adresa pro monitorování \"%1\" není platná (čekáno PORT "
                                        "nebo ADRESA:PORT); monitorování neběží.")
                             .arg(settings_.metricsAddress));
        return;
    }
    // The server calls snapshot() through this lambda each time it needs the text, so each answer
    // holds the counts of that moment.
    server_ = new HealthServer([this] { return PrometheusText::format(snapshot()); }, this);
    if (!server_->listen(*address)) {
        window_.LogEvent(QStringLiteral("Monitorování nelze spustit na %1: %2")
                             .arg(settings_.metricsAddress, server_->errorString()));
        // A server that could not listen is deleted, so server() never returns one that is not
        // serving.
        delete server_;
        server_ = nullptr;
        return;
    }
    window_.LogEvent(QStringLiteral("Monitorování běží na http://%1:%2/metrics")
                         .arg(address->host.protocol() == QAbstractSocket::IPv6Protocol
                                  ? u'[' + address->host.toString() + u']'
                                  : address->host.toString())
                         .arg(server_->port()));
}

void HealthConsole::backupFinished(const DatabaseBackup::Result& result)
{
    // A success logs the file, its size and the integrity message, and hides any earlier warning.
    if (result.ok) {
        window_.LogEvent(QStringLiteral("Záloha databáze vytvořena: %1 (%2 B, kontrola integrity: "
                                        "%3)")
                             .arg(result.file)
                             .arg(result.bytes)
                             .arg(result.message));
        pnlBackupWarning_->hide();
        return;
    }
    const QString text =
        QStringLiteral("Záloha databáze se nezdařila (%1): %2").arg(result.file, result.message);
    window_.LogEvent(text);
    // The warning carries the local time of the failure and stays shown until a later backup
    // succeeds.
    pnlBackupWarning_->setText(Clock::localNow().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss ")) +
                               text);
    pnlBackupWarning_->show();
}

HealthSnapshot HealthConsole::snapshot() const
{
    HealthSnapshot s;
    const qint64 now = Clock::elapsedMs();
    const TModems& lines = window_.receivingLines().lines();
    for (int i = 0; i < lines.count(); ++i) {
        const TModemInfo* line = lines.at(i);
        if (!line)
            continue;
        HealthSnapshot::Line entry;
        entry.name = line->ModemName;
        entry.state = line->LineState;
        // A LastAliveTime of 0 means no answer yet and gives -1; now 70000 and last 65000 give 5.0
        // seconds.
        entry.secondsSinceAnswer =
            line->LastAliveTime > 0 ? double(now - line->LastAliveTime) / 1000.0 : -1;
        s.lines << entry;
    }
    s.emergencyCalls = emergencyCalls_;
    s.serviceCalls = serviceCalls_;
    s.errorMessages = errorMessages_;
    RegistrationJournal& journal = window_.registrationJournal();
    s.journalWaiting = journal.count();
    s.setAside = int(journal.setAsideEntries().size());
    s.databaseConnected = window_.dataModule().isConnected();
    // Counted in the database at each scrape: the call list holds only a window of its rows.
    // While a writer holds the file the count read last stands.
    if (!s.databaseConnected)
        openCalls_ = -1;
    else if (const auto count = window_.alarmConsole().callList().CountOpenCalls())
        openCalls_ = *count;
    s.openCalls = openCalls_;
    s.takenCalls = takenCalls_;
    s.silentLifts = int(window_.supervision().silentLifts().lifts().size());
    s.escalations = escalations_;
    if (TUdpCast* channel = window_.dataModule().udpCast()) {
        // The others only: this computer is in its own list so that its requests reach it.
        const QString self = channel->computerName();
        for (const PeerList::Peer& peer : channel->peerList().peers()) {
            // Names are compared without regard to case, so this computer is skipped however its
            // name is written.
            if (peer.name.compare(self, Qt::CaseInsensitive) == 0)
                continue;
            ++s.peersKnown;
            // A lastHeardMs of 0 marks a peer that is known but has never been heard from.
            s.peersHeard += peer.lastHeardMs > 0 ? 1 : 0;
        }
    }
    // Without a schedule or a finished backup, the backup fields keep their HealthSnapshot
    // defaults.
    if (backups_ && backups_->lastResult()) {
        s.lastBackupTime = double(backups_->lastResult()->finished.toSecsSinceEpoch());
        s.lastBackupOk = backups_->lastResult()->ok ? 1 : 0;
    }
    s.diskLow = monitor_->diskLow();
    s.clockUnsynchronised = monitor_->clockUnsynchronised();
    return s;
}
