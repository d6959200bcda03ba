#include "AlarmConsole.h"

#include "ui_TFrmMain.h"

#include "AlarmRepeat.h"
#include "AlarmState.h"
#include "AlertPlayer.h"
#include "AlertSoundsPanel.h"
#include "AlertTarget.h"
#include "AppIcons.h"
#include "CallActions.h"
#include "CallList.h"
#include "CallPageActions.h"
#include "CallsPage.h"
#include "Clock.h"
#include "LiftGlobal.h"
#include "LockScreen.h"
#include "NewCallWatch.h"
#include "OpenCallsSummary.h"
#include "RecordAlert.h"
#include "RecordListPage.h"
#include "RefreshRequests.h"
#include "RegistrationJournal.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "UdpCast.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QTableView>
#include <QTextEdit>

namespace {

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
    const bool endsWithSpacer = count > 0 && layout->itemAt(count - 1)->spacerItem();
    layout->insertWidget(endsWithSpacer ? count - 1 : count, widget);
}

// Text the operator can type into has the keyboard focus.
bool IsTypingTarget(const QWidget* widget)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(widget))
        return !box->isReadOnly();
    return false;
}

} // namespace

AlarmConsole::AlarmConsole(TFrmMain& window)
    : QObject(&window), window_(window), calls_(new CallList(window.dataModule(), this)),
      alarm_(new AlarmState(this)), repeat_(new AlarmRepeat(
                                        [&dm = window.dataModule()](const QList<qint64>& keys) {
                                            return AlarmRepeat::ReadWaiting(dm, keys);
                                        },
                                        &Clock::elapsedMs, this))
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
    callsPage_->setCallBackEnabled([ui] { return ui->ChBCallBackEnable->isChecked(); });
    if (RefreshRequests* requests = dm.refreshRequests()) {
        newCallWatch_ = new NewCallWatch(dm, *requests, this);
        newCallWatch_->start();
    }
    try {
        repeat_->setIntervalSeconds(AlarmRepeat::storedSeconds(dm));
    } catch (const std::exception& error) {
        window.LogEvent(QString::fromUtf8(error.what()));
    }
    sounds_->ShowRepeatSeconds(repeat_->intervalSeconds());
    initConnections();
    setLocalAnnouncements(true);
    repeat_->start();
}

AlarmConsole::~AlarmConsole() = default;

void AlarmConsole::initConnections()
{
    connect(alarm_, &AlarmState::appIconRequested, &window_, &TFrmMain::SetAppIcon);
    connect(alarm_, &AlarmState::maximizeRequested, this, [this] {
        window_.showMaximized();
        KeepDialogInFront();
    });
    connect(alarm_, &AlarmState::flashRequested, this,
            [this] { QApplication::alert(&window_, AlarmState::blinkIntervalMs); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    ApplicationActivate();
            });
    connect(sounds_, &AlertSoundsPanel::playRequested, this, &AlarmConsole::PlayAlertSound);
    connect(sounds_, &AlertSoundsPanel::repeatSecondsChanged, repeat_,
            &AlarmRepeat::setIntervalSeconds);
    connect(repeat_, &AlarmRepeat::repeatDue, this, &AlarmConsole::RepeatAlarm);
    // Taken or resolved on a workstation whose announcement has not come yet: the database
    // says so within the repeat's tick.
    connect(repeat_, &AlarmRepeat::dealtWith, this, &AlarmConsole::stopAlertsOfCall);
    connect(services_, &RecordListPage::liftRequested, this, &AlarmConsole::JumpToLift);
    // The taker's own workstation stops at once, without waiting for the refresh.
    connect(&callsPage_->actions(), &CallPageActions::callTaken, this,
            &AlarmConsole::stopAlertsOfCall);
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
    // An alarm nobody hears must be seen: an event, and a warning until a sound plays again.
    connect(player_, &AlertPlayer::soundFailed, this,
            [this](const QString& path, const QString& reason) {
                const QString text =
                    QStringLiteral("Alarm bez zvuku: %1 (%2)")
                        .arg(reason, path.isEmpty() ? QStringLiteral("žádný soubor") : path);
                callsPage_->ShowSoundState(text);
                // One event for a cause, however many alerts it silences.
                if (reason == soundWarning_)
                    return;
                soundWarning_ = reason;
                window_.LogEvent(text);
            });
    connect(player_, &AlertPlayer::soundPlayed, this, [this] {
        if (soundWarning_.isEmpty())
            return;
        soundWarning_.clear();
        callsPage_->ShowSoundState({});
        window_.LogEvent(QStringLiteral("Zvuk alarmu se opět přehrává."));
    });
    // A tab marked by an alert that kept the page is cleared when the operator opens it.
    connect(window_.ui()->PgCtrlMain, &QTabWidget::currentChanged, this,
            [this](int index) { window_.ui()->PgCtrlMain->setTabIcon(index, {}); });
}

void AlarmConsole::setLocalAnnouncements(bool on)
{
    disconnect(localAnnouncements_);
    if (!on)
        return;
    // Queued like the window message it stands for: the writer has finished before the lists
    // are reloaded.
    localAnnouncements_ = connect(
        &window_.dataModule(), &TDmMain::refreshRequested, this,
        [this](const QString&, const QString& tableName, bool newRecord, const QVariant& key) {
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
        QStringList parts{window_.dataModule().connectionWarning(), journal.warningText()};
        parts.removeAll(QString());
        callsPage_->ShowJournalState(parts.join(QLatin1Char('\n')));
    };
    connect(&journal, &RegistrationJournal::stateChanged, this, showState);
    connect(&window_.dataModule(), &TDmMain::connectionLost, this, showState);
    connect(&window_.dataModule(), &TDmMain::connectionRestored, this, showState);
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
    RecordAlert journaled = *alert;
    if (journaled.startAlarm)
        journaled.page = window_.ui()->TaShtCall->objectName();
    // Its sound belongs to no record yet: taking an earlier call leaves it playing.
    soundTable_.clear();
    soundKeys_.clear();
    alertOperator(journaled);
}

void AlarmConsole::showJournalError(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Movexa"), text,
                                QMessageBox::Ok, &window_);
    box->setObjectName(QStringLiteral("JournalErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void AlarmConsole::processRefresh(const QString& table, qint64 key, bool newRecord)
{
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
        // The lock screen counts the open calls whatever changed among them.
        UpdateLockScreen();
        if (!newRecord) {
            callsPage_->RefreshCalls(false);
            stopAlarmOfTakenCall(key);
            return;
        }
        // Another computer's call leaves this list as it is until a later refresh.
        if (!thisComputerIsTarget)
            return;
        // A list that cannot be read now still alarms: the call shows when a retry reads it.
        // Under a note being typed the list reloads but stays on that call; the new one is
        // selected when the operator leaves the note.
        callsPage_->MoveToCallWhenRefreshed(key);
        if (!callsPage_->RefreshCalls(true) || calls_->locate(key) >= 0)
            alertFor(alert->table, alert->table, key);
        return;
    }
    RecordListPage* list = alert->table == QLatin1String("Errors") ? errors_ : services_;
    const bool refreshed = list->Refresh();
    if (newRecord && thisComputerIsTarget && (!refreshed || list->MoveToRecord(key)))
        alertFor(alert->table, alert->table, key);
}

void AlarmConsole::alertFor(const QString& alertTable, const QString& recordTable, qint64 key,
                            bool keepPage)
{
    const RecordAlert* alert = AlertFor(alertTable);
    if (!alert)
        return;
    if (alert->startAlarm) {
        alarmTable_ = recordTable;
        alarmKeys_ = {key};
    }
    // The sound is this record's now, until another alert replaces it.
    soundTable_ = recordTable;
    soundKeys_ = {key};
    // A new emergency call sounds again until somebody acts on it.
    if (alertTable == QLatin1String("Volani") && recordTable == alertTable)
        repeat_->callAlarmed(key);
    // What came while nobody could see it is shown at the next log-in.
    if (!window_.operatorPresent()) {
        if (recordTable == QLatin1String("Volani"))
            arrivedWhileLocked_ = key;
        else if (!alert->listPage.isEmpty() && arrivedPageWhileLocked_.isEmpty())
            arrivedPageWhileLocked_ = alert->listPage;
    }
    RecordAlert shown = *alert;
    if (keepPage)
        shown.page.clear();
    alertOperator(shown);
}

void AlarmConsole::stopAlarmOfTakenCall(qint64 key)
{
    const int row = calls_->locate(key);
    if (row >= 0 && (calls_->isTaken(row) || !calls_->isOpenCall(row)))
        stopAlertsOfCall(key);
}

void AlarmConsole::RepeatAlarm(const QList<qint64>& keys)
{
    if (keys.isEmpty())
        return;
    const RecordAlert* alert = AlertFor(QStringLiteral("Volani"));
    alarmTable_ = alert->table;
    alarmKeys_ = QSet<qint64>(keys.begin(), keys.end());
    soundTable_ = alert->table;
    soundKeys_ = alarmKeys_;
    // The sound and the flashing only: the page stays where the operator has it.
    RecordAlert repeated = *alert;
    repeated.page.clear();
    repeated.listPage.clear();
    alertOperator(repeated);
    emit alarmRepeated(keys);
}

void AlarmConsole::stopAlertsOfCall(qint64 key)
{
    if (key <= 0)
        return;
    // Somebody deals with the call now, on this workstation or another: its sound and flashing
    // stop everywhere. The sound is followed apart from the flashing, which an activation of
    // the window ends while the sound plays on. An alarm or a sound raised since by another
    // record is that record's and stays; a repeat for several calls sounds until the last of
    // them is dealt with.
    const QString volani = QStringLiteral("Volani");
    bool silenced = repeat_->callDealtWith(key);
    if (alarmTable_ == volani && alarmKeys_.remove(key) && alarmKeys_.isEmpty()) {
        alarm_->StopAlarm();
        silenced = true;
    }
    if (soundTable_ == volani && soundKeys_.remove(key) && soundKeys_.isEmpty()) {
        player_->MediaPlayerClick(AlertPlayer::Button::Stop);
        silenced = true;
    }
    if (silenced)
        emit callSilenced(key);
}

bool AlarmConsole::OperatorBusy() const
{
    if (callsPage_->NoteBeingTyped())
        return true;
    const QWidget* focus = QApplication::focusWidget();
    if (focus && window_.isAncestorOf(focus) && !window_.lockScreen().isAncestorOf(focus) &&
        IsTypingTarget(focus))
        return true;
    return window_.ui()->PgCtrlMain->currentWidget() == window_.ui()->TaShtCall &&
           openCalls_.count > 0;
}

void AlarmConsole::UpdateLockScreen()
{
    try {
        openCalls_ = OpenCallsSummary::Read(window_.dataModule().ADOConnMain(),
                                            LiftGlobal::LocalComputerName,
                                            liveComputers_ ? liveComputers_() : QStringList());
        window_.lockScreen().ShowCalls(openCalls_.text(), openCalls_.count > 0);
    } catch (const std::exception&) {
        // The database is away: the calls page and the journal's warning say so; the lock
        // screen keeps what it last knew and says that it may be behind.
        window_.lockScreen().ShowCalls(openCalls_.text() +
                                           QStringLiteral("\n(stav z databáze nelze načíst)"),
                                       openCalls_.count > 0);
    }
}

void AlarmConsole::ShowWhatArrivedWhileLocked()
{
    const qint64 call = std::exchange(arrivedWhileLocked_, 0);
    const QString page = std::exchange(arrivedPageWhileLocked_, QString());
    Ui::TFrmMain* ui = window_.ui();
    if (call > 0 || openCalls_.count > 0) {
        ui->PgCtrlMain->setCurrentWidget(ui->TaShtCall);
        if (call > 0)
            callsPage_->MoveToCall(call);
        return;
    }
    if (!page.isEmpty()) {
        if (auto* shown = ui->PgCtrlMain->findChild<QWidget*>(page))
            ui->PgCtrlMain->setCurrentWidget(shown);
    }
}

void AlarmConsole::alertOperator(const RecordAlert& alert)
{
    QTabWidget* pages = window_.ui()->PgCtrlMain;
    // What the operator sees comes first and does not depend on the sound. An emergency call
    // always comes to the front; anything else leaves an operator who is typing, or who has
    // an emergency call open before him, where he is, and marks its tab instead.
    const bool emergency = alert.page == window_.ui()->TaShtCall->objectName();
    const bool takePage = !alert.page.isEmpty() && (emergency || !OperatorBusy());
    if (takePage) {
        if (auto* page = pages->findChild<QWidget*>(alert.page))
            pages->setCurrentWidget(page);
    }
    if (!alert.listPage.isEmpty()) {
        auto* listed = pages->findChild<QWidget*>(alert.listPage);
        if (listed && pages->currentWidget() != listed)
            pages->setTabIcon(pages->indexOf(listed), AppIcons::picture(AlarmState::alarmIcon));
    }
    if (alert.startAlarm)
        StartAlarm();
    PlayAlertSound(window_.width() / 2 - player_->width() / 2,
                   window_.height() / 2 - player_->height() / 2,
                   sounds_->soundPath(alert.soundSetting));
    KeepDialogInFront();
}

void AlarmConsole::KeepDialogInFront()
{
    // A dialog the operator is filling in stays open and in front of the window the alert
    // brought up: hidden behind it, it would look closed while still taking his keys.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            dialog->activateWindow();
    }
}

void AlarmConsole::StartAlarm()
{
    alarm_->StartAlarm(window_.LastSysCommand);
}

void AlarmConsole::PlayAlertSound(int x, int y, const QString& path)
{
    // The panel's buttons would stop the sound: not on the lock screen, whose log-in box it
    // would cover too.
    player_->PlayAlertSound(x, y, path,
                            QGuiApplication::applicationState() == Qt::ApplicationActive &&
                                window_.operatorPresent());
}

void AlarmConsole::ApplicationActivate()
{
    // Only somebody logged in at the window silences it: a click on the lock screen leaves the
    // alarm flashing for whoever logs in.
    if (!window_.operatorPresent())
        return;
    const bool silencing = alarm_->AlarmActive();
    alarm_->ApplicationActivated();
    if (!silencing)
        return;
    // Who silenced the alarm of which records; the alarm ends whether or not that is written.
    QList<qint64> keys(alarmKeys_.begin(), alarmKeys_.end());
    std::sort(keys.begin(), keys.end());
    alarmKeys_.clear();
    for (const qint64 key : keys) {
        if (key <= 0)
            continue;
        try {
            CallActions::Record(window_.dataModule(), alarmTable_, key,
                                CallActions::Action::AlarmSilenced);
        } catch (const std::exception& error) {
            window_.LogEvent(QString::fromUtf8(error.what()));
        }
    }
}

bool AlarmConsole::JumpToLift(const QVariant& idMobil)
{
    SqlDataSet* lifts = window_.dataModule().AQbeMobil;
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
