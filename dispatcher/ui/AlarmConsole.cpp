/*
 * Builds the alarm side of the main window: the calls page, the alert sounds panel, the sound
 * player and the services and errors lists, and wires them to AlarmState and the window. Refresh
 * announcements come in through TDmMain::refreshRequested or a RegistrationJournal and pass
 * through processRefresh, recordAnnounced, alertFor and alertOperator, which reload the list,
 * switch the page, start the alarm and play the configured sound. alarmTable_ and alarmKey_
 * remember the record whose alarm was started, so that ApplicationActivate can record who silenced
 * it.
 */
#include "AlarmConsole.h"

#include "ui_TFrmMain.h"

#include "AlarmState.h"
#include "AlertPlayer.h"
#include "AlertSoundsPanel.h"
#include "AlertTarget.h"
#include "CallActions.h"
#include "CallList.h"
#include "CallsPage.h"
#include "LiftGlobal.h"
#include "RecordAlert.h"
#include "RecordListPage.h"
#include "RegistrationJournal.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "UdpCast.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTableView>

namespace {

// Each entry pairs a field of the data set with its grid header; the list order is the grid's
// column order.
QList<RecordListPage::Column> ServiceColumns()
{
    return {{QStringLiteral("CasPrijmu"), QStringLiteral("Čas příjmu")},
            {QStringLiteral("Obec"), QStringLiteral("Obec")},
            {QStringLiteral("Ulice"), QStringLiteral("Ulice")},
            {QStringLiteral("VyrobniCislo"), QStringLiteral("Výrobní číslo")},
            {QStringLiteral("TelefonniCislo"), QStringLiteral("Tel. číslo")},
            {QStringLiteral("TypVytahu"), QStringLiteral("Typ výtahu")},
            {QStringLiteral("TypKomunikatoru"), QStringLiteral("Typ komunikátoru")},
            {QStringLiteral("Poznamka"), QStringLiteral("Poznámka")}};
}

QList<RecordListPage::Column> ErrorColumns()
{
    return {{QStringLiteral("CasPrijmu"), QStringLiteral("Čas příjmu")},
            {QStringLiteral("Ulice"), QStringLiteral("Ulice")},
            {QStringLiteral("Obec"), QStringLiteral("Obec")},
            {QStringLiteral("TypVytahu"), QStringLiteral("Typ výtahu")},
            {QStringLiteral("SmsText"), QStringLiteral("Text SMS")},
            {QStringLiteral("CasSMS"), QStringLiteral("Čas SMS")},
            {QStringLiteral("TelefonniCislo"), QStringLiteral("Tel. číslo")},
            {QStringLiteral("TypKomunikatoru"), QStringLiteral("Typ komunikátoru")},
            {QStringLiteral("VyrobniCislo"), QStringLiteral("Výrobní číslo")},
            {QStringLiteral("Poznamka"), QStringLiteral("Poznámka")}};
}

// The panel goes above the page's closing spacer, when it has one.
void AddToPage(QWidget* page, QWidget* widget)
{
    auto* layout = qobject_cast<QBoxLayout*>(page->layout());
    if (!layout) {
        widget->setParent(page);
        return;
    }
    const int count = layout->count();
    // Example: a layout of three items ending in a spacer takes the panel at index 2, just above
    // it; without a spacer it goes at 3, the end.
    const bool endsWithSpacer = count > 0 && layout->itemAt(count - 1)->spacerItem();
    layout->insertWidget(endsWithSpacer ? count - 1 : count, widget);
}

} // namespace

AlarmConsole::AlarmConsole(TFrmMain& window)
    : QObject(&window), window_(window), calls_(new CallList(window.dataModule(), this)),
      alarm_(new AlarmState(this))
{
    Ui::TFrmMain* ui = window.ui();
    TDmMain& dm = window.dataModule();
    callsPage_ = new CallsPage(*calls_, ui->TaShtCall);
    AddToPage(ui->TaShtCall, callsPage_);
    sounds_ = new AlertSoundsPanel(dm, ui->TaShtSystem);
    AddToPage(ui->TaShtSystem, sounds_);
    player_ = new AlertPlayer(&window);
    services_ = new RecordListPage(ui->DBGridServices, dm.AQbeServices, dm.AQbeMobilServices,
                                   ServiceColumns(), this);
    errors_ = new RecordListPage(ui->DbGridErrors, dm.AQbeErrors, dm.AQbeMobilErrors,
                                 ErrorColumns(), this);
    services_->EnableNoteEditing(dm, QStringLiteral("Services"));
    errors_->EnableNoteEditing(dm, QStringLiteral("Errors"));
    // The checkbox is asked each time the page needs the setting, so a later tick counts without
    // any signal.
    callsPage_->setCallBackEnabled([ui] { return ui->ChBCallBackEnable->isChecked(); });
    initConnections();
    // Local announcements are on from the start; setLocalAnnouncements(false) turns them off.
    setLocalAnnouncements(true);
}

AlarmConsole::~AlarmConsole() = default;

void AlarmConsole::initConnections()
{
    connect(alarm_, &AlarmState::appIconRequested, &window_, &TFrmMain::SetAppIcon);
    connect(alarm_, &AlarmState::maximizeRequested, &window_, &QWidget::showMaximized);
    connect(alarm_, &AlarmState::flashRequested, this,
            [this] { QApplication::alert(&window_, AlarmState::blinkIntervalMs); });
    // Bringing the application to the front is what silences a running alarm, through
    // ApplicationActivate.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    ApplicationActivate();
            });
    connect(sounds_, &AlertSoundsPanel::playRequested, this, &AlarmConsole::PlayAlertSound);
    connect(services_, &RecordListPage::liftRequested, this, &AlarmConsole::JumpToLift);
    // Queued: the alarm of a call that comes with the failure goes first, and the event's
    // database row may wait for the same database.
    connect(
        callsPage_, &CallsPage::refreshFailed, this,
        [this](const QString& text) { window_.LogEvent(text); }, Qt::QueuedConnection);
    connect(
        callsPage_, &CallsPage::refreshRestored, this,
        [this] { window_.LogEvent(QStringLiteral("Seznam volání je opět načten z databáze.")); },
        Qt::QueuedConnection);
    connect(errors_, &RecordListPage::liftRequested, this, &AlarmConsole::JumpToLift);
}

void AlarmConsole::setLocalAnnouncements(bool on)
{
    // Dropping the previous connection first keeps a second call with true from connecting twice
    // and alarming twice per record.
    disconnect(localAnnouncements_);
    if (!on)
        return;
    // Queued like the window message it stands for: the writer has finished before the lists
    // are reloaded.
    localAnnouncements_ = connect(
        &window_.dataModule(), &TDmMain::refreshRequested, this,
        [this](const QString&, const QString& tableName, bool newRecord, const QVariant& key) {
            // An announcement without a table name is ignored.
            if (!tableName.isEmpty())
                processRefresh(tableName, key.toLongLong(), newRecord);
        },
        Qt::QueuedConnection);
}

void AlarmConsole::setCallBackTarget(CallBackTarget* target)
{
    callsPage_->setCallBackTarget(target);
}

void AlarmConsole::watchJournal(RegistrationJournal& journal)
{
    connect(&journal, &RegistrationJournal::alertRequested, this,
            &AlarmConsole::alertJournaledCall);
    connect(&journal, &RegistrationJournal::errorReported, this, &AlarmConsole::showJournalError);
    // One warning for a database that is away and for the calls that wait for it.
    const auto showState = [this, &journal] {
        // Empty parts are dropped so that a single warning has no blank line and no warning at all
        // clears the display.
        QStringList parts{window_.dataModule().connectionWarning(), journal.warningText()};
        parts.removeAll(QString());
        callsPage_->ShowJournalState(parts.join(QLatin1Char('\n')));
    };
    connect(&journal, &RegistrationJournal::stateChanged, this, showState);
    connect(&window_.dataModule(), &TDmMain::connectionLost, this, showState);
    connect(&window_.dataModule(), &TDmMain::connectionRestored, this, showState);
    // Shows the current state once, before any signal arrives.
    showState();
}

void AlarmConsole::watchSynchronisation(TUdpCast& channel)
{
    connect(&channel, &TUdpCast::syncWarningChanged, this,
            [this, &channel] { callsPage_->ShowSyncState(channel.SyncWarning()); });
    callsPage_->ShowSyncState(channel.SyncWarning());
}

void AlarmConsole::alertJournaledCall(const JournalEntry& entry)
{
    const RecordAlert* alert = RecordAlertFor(entry.table());
    if (!alert)
        return;
    // The journaled alert goes straight to alertOperator, not through alertFor, so alarmKey_ is
    // not set and silencing it records no action; an alarm-starting alert always shows the calls
    // page.
    RecordAlert journaled = *alert;
    if (journaled.startAlarm)
        journaled.page = window_.ui()->TaShtCall->objectName();
    alertOperator(journaled);
}

void AlarmConsole::showJournalError(const QString& text)
{
    // Shown without blocking: the box deletes itself when closed, and application modality still
    // keeps the window from input until then.
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Movexa"), text,
                                QMessageBox::Ok, &window_);
    box->setObjectName(QStringLiteral("JournalErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void AlarmConsole::processRefresh(const QString& table, qint64 key, bool newRecord)
{
    // Only a new record is checked against AlertTarget; a change to an existing one counts as
    // targeted, and the short-circuit skips the database query.
    const bool target = !newRecord || AlertTarget::Find(window_.dataModule().ADOConnMain(), table,
                                                        key, LiftGlobal::LocalComputerName) ==
                                          AlertTarget::Result::ThisComputer;
    recordAnnounced(table, key, newRecord, target);
}

void AlarmConsole::recordAnnounced(const QString& table, qint64 key, bool newRecord,
                                   bool thisComputerIsTarget)
{
    const RecordAlert* alert = RecordAlertFor(table);
    if (!alert)
        return;
    if (alert->table == QLatin1String("Volani")) {
        if (!newRecord) {
            // A changed call only reloads the list, with no alarm and no move.
            callsPage_->RefreshCalls(false);
            return;
        }
        // Another computer's call leaves this list as it is until a later refresh.
        if (!thisComputerIsTarget)
            return;
        // A list that cannot be read now still alarms: the call shows when a retry reads it.
        callsPage_->MoveToCallWhenRefreshed(key);
        // After a successful reload the alarm starts only when the list now stands on the new
        // call; standing on another row gives no alarm.
        if (!callsPage_->RefreshCalls(true) || callsPage_->currentKey() == key)
            alertFor(alert->table, alert->table, key);
        return;
    }
    // Every alert table other than Volani and Errors is routed to the services list.
    RecordListPage* list = alert->table == QLatin1String("Errors") ? errors_ : services_;
    const bool refreshed = list->Refresh();
    // Example: new, targeted, list reloaded and record found gives an alarm; reloaded but record
    // not found gives none; reload failed gives the alarm without moving.
    if (newRecord && thisComputerIsTarget && (!refreshed || list->MoveToRecord(key)))
        alertFor(alert->table, alert->table, key);
}

void AlarmConsole::alertFor(const QString& alertTable, const QString& recordTable, qint64 key,
                            bool keepPage)
{
    const RecordAlert* alert = RecordAlertFor(alertTable);
    if (!alert)
        return;
    // Only an alert that starts the alarm replaces the remembered record; a sound-only alert
    // leaves the earlier one for ApplicationActivate.
    if (alert->startAlarm) {
        alarmTable_ = recordTable;
        alarmKey_ = key;
    }
    RecordAlert shown = *alert;
    // keepPage clears the page so the operator stays where he is.
    if (keepPage)
        shown.page.clear();
    alertOperator(shown);
}

void AlarmConsole::alertOperator(const RecordAlert& alert)
{
    // What the operator sees comes first and does not depend on the sound.
    if (!alert.page.isEmpty()) {
        // The page is found by object name among PgCtrlMain's children; a name with no such child
        // leaves the current page.
        if (auto* page = window_.ui()->PgCtrlMain->findChild<QWidget*>(alert.page))
            window_.ui()->PgCtrlMain->setCurrentWidget(page);
    }
    if (alert.startAlarm)
        StartAlarm();
    // The player's top-left is set so that it sits centred on the main window.
    PlayAlertSound(window_.width() / 2 - player_->width() / 2,
                   window_.height() / 2 - player_->height() / 2,
                   sounds_->soundPath(alert.soundSetting));
}

void AlarmConsole::StartAlarm()
{
    alarm_->StartAlarm(window_.LastSysCommand);
}

void AlarmConsole::PlayAlertSound(int x, int y, const QString& path)
{
    player_->PlayAlertSound(x, y, path,
                            QGuiApplication::applicationState() == Qt::ApplicationActive);
}

void AlarmConsole::ApplicationActivate()
{
    // Read before ApplicationActivated is called, so it reflects the alarm state before this
    // activation.
    const bool silencing = alarm_->AlarmActive();
    alarm_->ApplicationActivated();
    // No action is written when no alarm was running or no record is remembered, as after a
    // journaled alert or an earlier silencing.
    if (!silencing || alarmKey_ <= 0)
        return;
    // Who silenced the alarm of which record; the alarm ends whether or not that is written.
    try {
        CallActions::Record(window_.dataModule(), alarmTable_, alarmKey_,
                            CallActions::Action::AlarmSilenced);
    } catch (const std::exception& error) {
        window_.LogEvent(QString::fromUtf8(error.what()));
    }
    // Cleared even after a failed write, so the next activation writes nothing for the same alarm.
    alarmKey_ = 0;
}

bool AlarmConsole::JumpToLift(const QVariant& idMobil)
{
    SqlDataSet* lifts = window_.dataModule().AQbeMobil;
    // The lifts data set is opened on demand; if that fails the page is not switched.
    if (!lifts->isOpen() && !lifts->open())
        return false;
    const int row = lifts->locate(QStringLiteral("IdMobil"), idMobil);
    if (row < 0)
        return false;
    window_.ui()->PgCtrlMain->setCurrentWidget(window_.ui()->TaShtLifts);
    // The lifts grid belongs to the lifts page; it follows when it is there.
    if (auto* grid = window_.findChild<QTableView*>(QStringLiteral("DbGridMobily"));
        grid && grid->model() == lifts)
        grid->setCurrentIndex(lifts->index(row, std::max(grid->currentIndex().column(), 0)));
    return true;
}
