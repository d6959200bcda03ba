#include "TFrmMain.h"

#include "ui_TFrmMain.h"

#include "AlarmConsole.h"
#include "AlertPlayer.h"
#include "AppIcons.h"
#include "BoardModeSwitch.h"
#include "CallList.h"
#include "CallRegistration.h"
#include "CallRescue.h"
#include "CallsPage.h"
#include "ComponentTag.h"
#include "ControlAccess.h"
#include "DispatcherMessages.h"
#include "EventListFilter.h"
#include "EventLog.h"
#include "GridTools.h"
#include "GuardedApplication.h"
#include "HealthConsole.h"
#include "InterfaceLanguage.h"
#include "LiftGlobal.h"
#include "LineConfiguration.h"
#include "LineListModel.h"
#include "LineStateDelegate.h"
#include "LineStatePanel.h"
#include "LockScreen.h"
#include "MasterDataPages.h"
#include "MessageBoxes.h"
#include "NewBoardQueue.h"
#include "ProgramPaths.h"
#include "QtTranslations.h"
#include "ReceivingLines.h"
#include "RefreshDataSet.h"
#include "RefreshRequests.h"
#include "RegistrationJournal.h"
#include "Registry.h"
#include "SecuritySettings.h"
#include "SupervisionConsole.h"
#include "SupportMailPanel.h"
#include "SyncKeyPanel.h"
#include "TDmMain.h"
#include "TFrmInitialPassword.h"
#include "TFrmModem.h"
#include "TranslateForm.h"
#include "UdpCast.h"
#include "UdpRequest.h"
#include "UserLevel.h"
#include "UserSession.h"
#include "UsersPage.h"
#include "ui_LockScreen.h"
#include "ui_UsersPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace {
const QString registryKey = QStringLiteral("\\Software\\Tervolt\\Movexa\\");
const QString languageValue = QStringLiteral("IdLanguage");
// Appended to the shared key text when the window is created.
const QString windowKeyPart = QStringLiteral("Tv7Lq2xW");
} // namespace

TFrmMain::TFrmMain(TDmMain& dataModule, Options options, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TFrmMain>()), dm_(dataModule), options_(options)
{
    ui_->setupUi(this);
    SetAppIcon(0);
    EventFilePath = ProgramPaths::filePath(QStringLiteral("Events.txt"));

    eventLog_ = new EventLog(dm_, this);
    eventLog_->setEventFilePath(EventFilePath);
    eventLog_->setConsoleEcho(options_.consoleEvents);
    EventListFilter::attach(ui_->LiBEvents, ui_->ChBShowLineTraffic, *eventLog_);
    SetStringPacketReceiver(this, [this](std::unique_ptr<TStringPacket> packet) {
        eventLog_->AddEventLine(std::move(packet));
    });
    // An error no handler took is an event line too (and in Events.txt when that is on); no
    // Udalosti row, as the database is often what failed.
    if (auto* application = GuardedApplication::instance())
        application->setErrorLogger([](const QString& text) { PostStringPacket(text); });

    TmrInput = new QTimer(this);
    TmrInput->setObjectName(QStringLiteral("TmrInput"));
    TmrInput->setInterval(50);
    TmrQuActPorts = new QTimer(this);
    TmrQuActPorts->setObjectName(QStringLiteral("TmrQuActPorts"));
    TmrQuActPorts->setInterval(10000);
    TmrAnswActPorts = new QTimer(this);
    TmrAnswActPorts->setObjectName(QStringLiteral("TmrAnswActPorts"));
    TmrAnswActPorts->setInterval(10000);
    tmrNightWait_ = new QTimer(this);
    tmrNightWait_->setObjectName(QStringLiteral("TmrNightWait"));
    tmrNightWait_->setInterval(nightAnswerMs);
    tmrNightWait_->setSingleShot(true);

    // The journal is this process's before anything else starts: a second dispatcher on it
    // is refused here, before it opens the database or speaks to the other workstations.
    registrationJournal_ = new RegistrationJournal(
        ProgramPaths::filePath(RegistrationJournal::fileName(LiftGlobal::LocalComputerName)),
        *eventLog_, this);
    eventLog_->keepWaitingRowsIn(ProgramPaths::filePath(
        RegistrationJournal::fileName(LiftGlobal::LocalComputerName) + QStringLiteral(".events")));
    // A server that cannot be reached yet is no reason to stop: calls go to the journal, the
    // calls page warns, and the database is taken up when the server answers.
    startedWithoutDatabase_ = !dm_.OpenDatabaseOrWait();
    // Events an earlier run could not write.
    eventLog_->WriteWaitingRows();
    // A channel that does not start is an event and a warning on the calls page.
    dm_.StartSynchronisation();
    callRegistration_ = std::make_unique<CallRegistration>(dm_);
    callRegistration_->setEventLog(eventLog_);
    receivingLines_ = new ReceivingLines(dm_, *callRegistration_, *eventLog_, this);
    // The lines that are down now, below the pages: never a box the operator must click away.
    lineStatePanel_ = new LineStatePanel(receivingLines_->lineStates(), ui_->CentralWidget);
    ui_->CentralLayout->addWidget(lineStatePanel_);
    openCallList();
    alarmConsole_ = new AlarmConsole(*this);
    // Announcements of this computer come back through the synchronisation channel.
    alarmConsole_->setLocalAnnouncements(false);
    alarmConsole_->setCallBackTarget(receivingLines_);
    alarmConsole_->callsPage().setSmsLine(
        [this] { return receivingLines_->lines().FirstActiveComLine(); });
    alarmConsole_->callsPage().setDialogTranslation(
        [this](QWidget* dialog) { translateDialog(dialog); });
    // Calls the database refused wait in a local journal; what an earlier run left there is
    // written (or alerted) before any line opens.
    callRegistration_->setJournal(registrationJournal_);
    alarmConsole_->watchJournal(*registrationJournal_);
    alarmConsole_->watchSynchronisation(*dm_.udpCast());
    masterData_ = new MasterDataPages(*this);
    dm_.AQbeKlientLookup->open();
    openLineList();
    initLineList();
    initUsers();
    supervision_ = new SupervisionConsole(*this);
    initGridTools();
    health_ = new HealthConsole(*this);

    bool isNumber = false;
    const int language = ReadRegistryString(registryKey, languageValue, true).toInt(&isNumber);
    LiftGlobal::CurrentLanguageId = isNumber ? language : 0;
    fillLanguages();
    translateWindow();
    // Only now: the event lines of what the journal writes take their texts from the messages.
    registrationJournal_->Start();

    LiftGlobal::PasswordKeyText =
        SecuritySettings::passwordKeyText(LiftGlobal::PasswordKeyText + windowKeyPart);
    TmrInput->start();

    ui_->ChBLoggingToFile->setChecked(dm_.GetFlagSetting(QStringLiteral("LOGGINGTOFILE")));
    eventLog_->setLoggingToFile(ui_->ChBLoggingToFile->isChecked());
    if (const QStringList opened = ProgramPaths::tightenedAtStart(); !opened.isEmpty())
        eventLog_->LogEvent(
            QStringLiteral("Datová složka %1 byla přístupná i jiným účtům počítače; "
                           "nyní je jen pro vlastníka (upraveno položek: %2).")
                .arg(ProgramPaths::home())
                .arg(opened.size()));
    ui_->ChBCallBackEnable->setChecked(dm_.GetFlagSetting(QStringLiteral("CALLBACKENABLE")));
    if (!startedWithoutDatabase_)
        supportMailPanel_->Load();
    initConnections();
}

TFrmMain::~TFrmMain()
{
    if (auto* application = GuardedApplication::instance())
        application->setErrorLogger({});
    SetStringPacketReceiver(nullptr, {});
}

void TFrmMain::initConnections()
{
    connect(ui_->ChBLoggingToFile, &QCheckBox::clicked, this, &TFrmMain::ChBLoggingToFileClick);
    connect(ui_->ChBCallBackEnable, &QCheckBox::clicked, this, &TFrmMain::ChBCallBackEnableClick);
    connect(ui_->CmBLanguages, &QComboBox::activated, this, &TFrmMain::CmBLanguagesChange);
    connect(TmrInput, &QTimer::timeout, receivingLines_, &ReceivingLines::InputTick);
    connect(TmrQuActPorts, &QTimer::timeout, receivingLines_, &ReceivingLines::QueryTick);
    connect(TmrAnswActPorts, &QTimer::timeout, receivingLines_, &ReceivingLines::SupervisionTick);
    connect(receivingLines_, &ReceivingLines::errorBoxRequested, this, &TFrmMain::ShowErrorBox);
    connect(receivingLines_, &ReceivingLines::listingError, this, &TFrmMain::ShowErrorBox);
    connect(receivingLines_, &ReceivingLines::lineStateChanged, this, [this] {
        if (ui_->PgCtrlMain->currentWidget() == ui_->TaShtSettings)
            lineListModel_->statesChanged();
    });
    connect(receivingLines_, &ReceivingLines::boardModeReported, this, &TFrmMain::ApplyBoardMode);
    connect(receivingLines_, &ReceivingLines::newBoardFound, this,
            [this](TModemInfo*, const QString& serial) { NewBoardFound(serial); });
    connect(newBoards_, &NewBoardQueue::waitingChanged, this, &TFrmMain::ShowBoardsWaiting);
    connect(receivingLines_, &ReceivingLines::callBackCompleted, this,
            [this] { alarmConsole_->callsPage().ShowCallBackDone(); });
    connect(receivingLines_, &ReceivingLines::beepRequested, this, [] { QApplication::beep(); });
    connect(ui_->BtnConnectModem, &QPushButton::clicked, this, &TFrmMain::BtnConnectModemClick);
    connect(ui_->BtnDisconnectModem, &QPushButton::clicked, this,
            &TFrmMain::BtnDisconnectModemClick);
    connect(ui_->BtnNewModem, &QPushButton::clicked, this, &TFrmMain::BtnNewModemClick);
    connect(ui_->BtnEditModem, &QPushButton::clicked, this, &TFrmMain::BtnEditModemClick);
    connect(ui_->BtnDeleteModem, &QPushButton::clicked, this, &TFrmMain::BtnDeleteModemClick);
    connect(dm_.AQbeModem, &SqlDataSet::opened, this, &TFrmMain::ModemAfterScroll);
    connect(dm_.refreshRequests(), &RefreshRequests::udpRequestPosted, this,
            &TFrmMain::ProcessUdpRequest);
    connect(lockScreen_->ui()->BtnLogin, &QPushButton::clicked, this, &TFrmMain::BtnLoginClick);
    connect(usersPage_->ui()->BtnLogout, &QPushButton::clicked, this, &TFrmMain::BtnLogoutClick);
    connect(usersPage_->ui()->BiBtnNight, &QPushButton::clicked, this, &TFrmMain::BiBtnNightClick);
    connect(ui_->PgCtrlSettings, &QTabWidget::currentChanged, this,
            &TFrmMain::PgCtrlSettingsChange);
    connect(tmrNightWait_, &QTimer::timeout, this, &TFrmMain::TmrNightWaitTimer);
    connect(ui_->PgCtrlMain, &QTabWidget::currentChanged, masterData_,
            &MasterDataPages::PgCtrlMainChange);
    // A board that stops answering is not waited for on the way into night mode.
    connect(receivingLines_, &ReceivingLines::lineStateChanged, this, [this] {
        if (nightPending_ || dayPending_)
            ApplyBoardMode();
    });
#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TFrmMain::StopFromOutside);
#endif
    connect(&dm_, &TDmMain::connectionRestored, this, &TFrmMain::DatabaseRestored);
}

void TFrmMain::DatabaseRestored()
{
    if (!startedWithoutDatabase_)
        return;
    // What the start could not read from the database.
    startedWithoutDatabase_ = false;
    fillLanguages();
    translateWindow();
    ui_->ChBLoggingToFile->setChecked(dm_.GetFlagSetting(QStringLiteral("LOGGINGTOFILE")));
    eventLog_->setLoggingToFile(ui_->ChBLoggingToFile->isChecked());
    ui_->ChBCallBackEnable->setChecked(dm_.GetFlagSetting(QStringLiteral("CALLBACKENABLE")));
    supportMailPanel_->Load();
    ModemAfterScroll();
}

void TFrmMain::initUsers()
{
    userSession_ = std::make_unique<UserSession>(dm_, *eventLog_);
    usersPage_ = new UsersPage(dm_, *userSession_, ui_->TaShtUsers);
    ui_->TaShtUsersLayout->addWidget(usersPage_);
    pnlActUser_ = new QLabel(this);
    pnlActUser_->setObjectName(QStringLiteral("PnlActUser"));
    pnlActUser_->setMinimumWidth(150);
    pnlActUser_->setFrameShape(QFrame::Panel);
    pnlActUser_->setFrameShadow(QFrame::Sunken);
    statusBar()->addPermanentWidget(pnlActUser_);
    lockScreen_ = new LockScreen(this);
}

void TFrmMain::initGridTools()
{
    // Before the translation: the menu's texts are translated with the window.
    gridTools_ = new GridTools(this, dm_, receivingLines_->lines(), *eventLog_,
                               [this](QWidget* dialog) { translateDialog(dialog); });
    gridTools_->AttachGrids();
    gridTools_->AddGridAction(QStringLiteral("DbGridCalling"),
                              alarmConsole_->callsPage().MnITakeCall());
    gridTools_->LoadLayouts();
    ui_->LblVersion->setText(QCoreApplication::applicationVersion());
    supportMailPanel_ = new SupportMailPanel(dm_, ui_->TaShtSystem);
    auto* layout = ui_->TaShtSystemLayout;
    layout->insertWidget(std::max(layout->count() - 1, 0), supportMailPanel_);
    auto* syncKeyPanel = new SyncKeyPanel(dm_, ui_->TaShtSystem);
    syncKeyPanel->Load();
    layout->insertWidget(std::max(layout->count() - 1, 0), syncKeyPanel);
}

void TFrmMain::translateDialog(QWidget* dialog)
{
    // A dialog keeps its design texts when the database refuses; it still opens.
    if (!dm_.isConnected())
        return;
    try {
        TranslateForm(dialog, nullptr, LiftGlobal::CurrentLanguageId, false, nullptr, 0,
                      dm_.ADOConnMain());
    } catch (const std::exception& error) {
        PostStringPacket(QString::fromUtf8(error.what()));
    }
}

void TFrmMain::openCallList()
{
    dm_.AQbeCallWithDet->setStatement(CallList::selectStatement());
    dm_.AQbeCallWithDet->open();
    dm_.AQbeServices->open();
    ui_->DBGridServices->setModel(dm_.AQbeServices);
    dm_.AQbeErrors->open();
    ui_->DbGridErrors->setModel(dm_.AQbeErrors);
}

void TFrmMain::openLineList()
{
    dm_.AQbeModem->setStatement(QStringLiteral("SELECT * FROM Modemy WHERE UPPER(ComputerName) = "
                                               "UPPER(:ComputerName) AND Deleted <> TRUE ORDER BY "
                                               "ComPort"));
    dm_.AQbeModem->setParameter(QStringLiteral("ComputerName"), LiftGlobal::LocalComputerName);
    dm_.AQbeModem->open();
}

void TFrmMain::initLineList()
{
    lineListModel_ = new LineListModel(*dm_.AQbeModem, receivingLines_->lines(), this);
    ui_->DbGridModemy->setModel(lineListModel_);
    ui_->DbGridModemy->setItemDelegateForColumn(LineListModel::ColState,
                                                new LineStateDelegate(ui_->DbGridModemy));
    // Names and titles whole; the state takes the rest.
    ui_->DbGridModemy->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui_->DbGridModemy->horizontalHeader()->setSectionResizeMode(LineListModel::ColState,
                                                                QHeaderView::Stretch);
    ModemAfterScroll();
    newBoards_ = new NewBoardQueue(
        receivingLines_->lines(), [this] { return mayConfigureLines(); },
        [this](TModemInfo& line, const QString& serial) { OfferNewBoard(line, serial); }, this);
}

void TFrmMain::fillLanguages()
{
    ui_->CmBLanguages->clear();
    QSqlQuery query(dm_.ADOConnMain());
    query.exec(QStringLiteral(
        "SELECT DISTINCT InterLngs.IdLanguage, InterLngs.LanguageName FROM InterLngs INNER JOIN "
        "InterTexts ON InterLngs.IdLanguage = InterTexts.IdLanguage"));
    while (query.next())
        ui_->CmBLanguages->addItem(
            InterfaceLanguage::displayName(query.value(0).toInt(), query.value(1).toString()),
            query.value(0).toInt());
    ui_->CmBLanguages->setCurrentIndex(ui_->CmBLanguages->findData(LiftGlobal::CurrentLanguageId));
}

void TFrmMain::translateWindow()
{
    LoadQtTranslations(LiftGlobal::CurrentLanguageId);
    // Without the database server the window keeps its built-in texts and the messages their
    // defaults; the translation follows once the server answers.
    if (!dm_.isConnected())
        LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
    else
        TranslateForm(this, nullptr, LiftGlobal::CurrentLanguageId, true, DispatcherMessages(),
                      DispatcherMessageCount(), dm_.ADOConnMain());
    alarmConsole_->callsPage().ReadCaptions();
    lineStatePanel_->setTitle(GetMsg(1370));
}

void TFrmMain::CmBLanguagesChange(int index)
{
    if (index < 0)
        return;
    // A translation the database refuses leaves the language and the messages as they were;
    // the error itself goes on to the general handler.
    const int previousLanguage = LiftGlobal::CurrentLanguageId;
    const QList<LiftGlobal::MsgEntry> previousMessages = LiftGlobal::MsgList;
    auto restore = qScopeGuard([this, previousLanguage, previousMessages] {
        LiftGlobal::CurrentLanguageId = previousLanguage;
        LiftGlobal::MsgList = previousMessages;
        ui_->CmBLanguages->setCurrentIndex(ui_->CmBLanguages->findData(previousLanguage));
    });
    LiftGlobal::CurrentLanguageId = ui_->CmBLanguages->itemData(index).toInt();
    translateWindow();
    restore.dismiss();
}

void TFrmMain::ChBLoggingToFileClick(bool checked)
{
    StoreFlagSetting(ui_->ChBLoggingToFile, QStringLiteral("LOGGINGTOFILE"), checked);
    eventLog_->setLoggingToFile(checked);
}

void TFrmMain::ChBCallBackEnableClick(bool checked)
{
    StoreFlagSetting(ui_->ChBCallBackEnable, QStringLiteral("CALLBACKENABLE"), checked);
}

void TFrmMain::StoreFlagSetting(QCheckBox* box, const QString& key, bool checked)
{
    // The box shows what is stored: when the database refuses, it goes back before the error
    // goes on to the general handler.
    auto restore = qScopeGuard([box, checked] { box->setChecked(!checked); });
    dm_.SetSetting(key, checked ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    restore.dismiss();
}

void TFrmMain::ProcessUdpRequest(const QStringList& request)
{
    const QString kind = UdpRequest::Value(request, QStringLiteral("UDPREQUEST"));
    if (UdpRequest::Value(request, QStringLiteral("DATASET")) == QLatin1String("AQbeUsers")) {
        if (kind == QLatin1String("AFTERSCROLL"))
            usersPage_->AQbeUsersAfterScroll();
        else
            usersPage_->Refresh();
        return;
    }
    if (kind != QLatin1String("REFRESH"))
        return; // AFTERSCROLL: the users view follows with the log-in part
    if (supervision_->ProcessUdpRequest(request))
        return;
    const QString table = UdpRequest::Value(request, QStringLiteral("TABLENAME"));
    if (table.isEmpty()) {
        // A client, lift or inspection posted here or on another workstation.
        masterData_->ProcessRefresh(UdpRequest::Value(request, QStringLiteral("DATASET")));
        return;
    }
    alarmConsole_->processRefresh(
        table, UdpRequest::Value(request, QStringLiteral("KEY")).toLongLong(),
        !UdpRequest::Value(request, QStringLiteral("NEWRECORD")).isEmpty());
}

void TFrmMain::RefreshLineList()
{
    const int row = RefreshDataSet(*dm_.AQbeModem, selectedModemRow(), true);
    if (row >= 0)
        ui_->DbGridModemy->setCurrentIndex(lineListModel_->index(row, 0));
    ModemAfterScroll();
}

int TFrmMain::selectedModemRow() const
{
    return ui_->DbGridModemy->currentIndex().isValid() ? ui_->DbGridModemy->currentIndex().row()
                                                       : (dm_.AQbeModem->rowCount() > 0 ? 0 : -1);
}

TModemInfo* TFrmMain::selectedLine() const
{
    const int row = selectedModemRow();
    if (row < 0)
        return nullptr;
    return receivingLines_->lines().FindLineOfRow(
        dm_.AQbeModem->value(row, QStringLiteral("DeviceName")).toString(),
        dm_.AQbeModem->value(row, QStringLiteral("ComPort")).toInt());
}

void TFrmMain::BtnConnectModemClick()
{
    if (dm_.AQbeModem->rowCount() > 0)
        receivingLines_->OpenLine(selectedLine());
    ModemAfterScroll();
}

void TFrmMain::BtnDisconnectModemClick()
{
    if (TModemInfo* line = selectedLine())
        receivingLines_->DisconnectLine(*line);
    ModemAfterScroll();
}

void TFrmMain::ModemAfterScroll()
{
    ui_->BtnEditModem->setEnabled(dm_.AQbeModem->rowCount() > 0);
    ui_->BtnDeleteModem->setEnabled(ui_->BtnEditModem->isEnabled());
}

void TFrmMain::ShowStateBox(const QString& text, int state)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int x = std::min(screen.width() / 2 + 10 * DialogStackCount, screen.width() - 50);
    const int y = std::min(screen.height() / 2 + 10 * DialogStackCount, screen.height() - 50);
    // Modal for the operator, but the timers and the lines keep running behind it; boxes
    // that come while another is open are placed 10 pixels further down and right.
    auto* box = new QMessageBox(state == 0 ? QMessageBox::Information : QMessageBox::Critical,
                                QStringLiteral("Movexa"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("LineStateBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->move(x, y);
    ++DialogStackCount;
    connect(box, &QMessageBox::finished, this, [this] { --DialogStackCount; });
    box->show();
}

void TFrmMain::ShowErrorBox(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Movexa"), text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void TFrmMain::ApplyBoardMode()
{
    const std::optional<bool> night = BoardModeSwitch::NightDecision(receivingLines_->lines());
    if (!night) {
        ShowNightWait();
        return;
    }
    if (*night == NightMode) {
        // The wait is over: the boards are where the window already is.
        nightPending_ = false;
        ShowNightWait();
        return;
    }
    if (*night)
        LockWindow(true);
    else
        UnlockWindow();
}

void TFrmMain::ShowNightWait()
{
    if (!nightPending_ && !dayPending_)
        tmrNightWait_->stop();
    QLabel* label = usersPage_->ui()->LblNightWait;
    label->setVisible(nightPending_);
    if (nightPending_)
        label->setText(QStringLiteral("Čeká se na přepnutí ústředen do nočního režimu: %1")
                           .arg(BoardModeSwitch::BoardsNotInMode(receivingLines_->lines(), 0)
                                    .join(QStringLiteral(", "))));
}

void TFrmMain::TmrNightWaitTimer()
{
    if (!nightPending_ && !dayPending_)
        return;
    const bool day = dayPending_;
    const QStringList boards =
        BoardModeSwitch::BoardsNotInMode(receivingLines_->lines(), day ? 1 : 0);
    if (!boards.isEmpty()) {
        const QString text =
            (day ? QStringLiteral("Ústředna neodpověděla na přepnutí do denního režimu: %1")
                 : QStringLiteral("Ústředna neodpověděla na přepnutí do nočního režimu: %1"))
                .arg(boards.join(QStringLiteral(", ")));
        LogEvent(text);
        ShowStateBox(text, 1);
    }
    // The operator who logged in must reach his calls whatever a board does: the window opens.
    if (day)
        UnlockWindow();
}

bool TFrmMain::operatorPresent() const
{
    return userSession_ && userSession_->loggedIn() && lockScreen_ &&
           !lockScreen_->isVisibleTo(const_cast<TFrmMain*>(this));
}

bool TFrmMain::ConfirmLeavingOpenCalls(const QString& question)
{
    alarmConsole_->UpdateLockScreen();
    const OpenCallsSummary& open = alarmConsole_->openCalls();
    // The calls this user has taken, on whatever line: nobody else watches them while he has
    // them.
    qsizetype held = 0;
    try {
        if (userSession_->loggedIn())
            held = CallRescue::HeldBy(dm_, LiftGlobal::CurrentUserId, LiftGlobal::LocalComputerName)
                       .size();
    } catch (const std::exception& error) {
        LogEvent(QString::fromUtf8(error.what()));
    }
    if (open.count == 0 && held == 0)
        return true;
    QString text;
    if (open.count > 0)
        text = QStringLiteral("Otevřená tísňová volání na tomto pracovišti: %1\nPoslední: %2\n\n")
                   .arg(open.count)
                   .arg(open.newestText());
    if (held > 0)
        text +=
            GetMsg(1254) + QString::number(held) + u'\n' + GetMsg(1255) + QStringLiteral("\n\n");
    text += question;
    return ShowMessageBox(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void TFrmMain::LockWindow(bool night)
{
    // Nobody may go on configuring a line behind the lock screen.
    if (frmModem_ && frmModem_->isVisible())
        frmModem_->reject();
    usersPage_->DropEdit();
    // However the user leaves (asked first, or night by the boards' report), the calls he
    // holds here go back to everybody.
    supervision_->ReleaseCallsOfUser();
    userSession_->Clear();
    supervision_->UserChanged();
    pnlActUser_->clear();
    nightPending_ = false;
    dayPending_ = false;
    ShowNightWait();
    // The player's buttons would silence the alarm and its box cover the log-in.
    alarmConsole_->player().hide();
    // The users page as nobody may use it; its new layout is settled before the image is taken
    // (only layout requests run here, no timer or board input).
    usersPage_->AQbeUsersAfterScroll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A window locked already shows the image it had when it was first locked.
    const QPixmap image = lockScreen_->isVisible() ? lockScreen_->ui()->ImgNight->pixmap() : grab();
    lockScreen_->Lock(image, GetMsg(night ? 1043 : 1044));
    NightMode = night;
    alarmConsole_->UpdateLockScreen();
}

void TFrmMain::UnlockWindow()
{
    NightMode = false;
    nightPending_ = false;
    dayPending_ = false;
    ShowNightWait();
    if (!userSession_->loggedIn())
        return;
    pnlActUser_->setText(LiftGlobal::CurrentUserLogin);
    const bool wasLocked = lockScreen_->isVisibleTo(this);
    lockScreen_->Unlock();
    if (wasLocked)
        alarmConsole_->ShowWhatArrivedWhileLocked();
    // New boards that waited for somebody who may configure them; after the log-in's handler.
    QMetaObject::invokeMethod(newBoards_, &NewBoardQueue::OfferWaiting, Qt::QueuedConnection);
}

void TFrmMain::BtnLoginClick()
{
    Ui::LockScreen* box = lockScreen_->ui();
    UserSession::LoginResult result = userSession_->LogIn(
        dm_.AQbeUsers->statement(), box->EdtLoginName->text(), box->EdtPassword->text());
    if (result == UserSession::LoginResult::PasswordChangeRequired) {
        box->EdtPassword->clear();
        if (!TFrmInitialPassword::Ask(*userSession_, this))
            return;
        result = UserSession::LoginResult::LoggedIn;
    }
    if (result != UserSession::LoginResult::LoggedIn) {
        box->EdtLoginName->setFocus();
        ShowMessageBox(this, QMessageBox::Warning,
                       result == UserSession::LoginResult::Refused
                           ? GetMsg(1061) + QString::number(userSession_->secondsLocked()) +
                                 GetMsg(1062)
                           : GetMsg(1045));
        return;
    }
    box->EdtLoginName->clear();
    box->EdtPassword->clear();
    supervision_->UserChanged();
    ApplyUserLevel(this, LiftGlobal::CurrentUserLevel);
    usersPage_->Refresh();
    // From night the boards are switched to day first; the window opens on their report, or
    // after nightAnswerMs without it.
    if (NightMode && BoardModeSwitch::QueueBoardMode(receivingLines_->lines(), 1) > 0) {
        dayPending_ = true;
        tmrNightWait_->start();
        return;
    }
    UnlockWindow();
}

void TFrmMain::BtnLogoutClick()
{
    if (userSession_->loggedIn() &&
        !ConfirmLeavingOpenCalls(QStringLiteral("Opravdu se chcete odhlásit?")))
        return;
    supervision_->ReleaseCallsOfUser();
    userSession_->LogOut();
    usersPage_->ui()->PnlUserLog->hide();
    LockWindow(false);
}

void TFrmMain::BiBtnNightClick()
{
    if (!ConfirmLeavingOpenCalls(QStringLiteral("Opravdu přepnout do nočního režimu?")))
        return;
    if (BoardModeSwitch::QueueBoardMode(receivingLines_->lines(), 0) == 0) {
        LockWindow(true);
        return;
    }
    nightPending_ = true;
    tmrNightWait_->start();
    ShowNightWait();
}

void TFrmMain::PgCtrlSettingsChange()
{
    if (ui_->PgCtrlSettings->currentWidget() == ui_->TaShtUsers)
        usersPage_->Refresh();
}

void TFrmMain::StopFromOutside()
{
    stoppingFromOutside_ = true;
    close();
}

TFrmModem& TFrmMain::FrmModem()
{
    if (!frmModem_)
        frmModem_ = new TFrmModem(dm_, *receivingLines_, this);
    return *frmModem_;
}

QStringList TFrmMain::typeCallCaptions() const
{
    // Emergency calls, service calls, error messages: the first three pages, as translated.
    QStringList captions;
    for (int page = 0; page < 3; ++page)
        captions << ui_->PgCtrlMain->tabText(page);
    return captions;
}

void TFrmMain::BtnNewModemClick()
{
    TFrmModem& dialog = FrmModem();
    dialog.FillTypeCallItems(typeCallCaptions());
    dialog.PrepareNewLine();
    dialog.exec();
}

void TFrmMain::BtnEditModemClick()
{
    const int row = selectedModemRow();
    if (row < 0)
        return;
    TModemInfo* line = selectedLine();
    if (!line)
        return;
    const QSqlRecord record = dm_.AQbeModem->record(row);
    TFrmModem& dialog = FrmModem();
    dialog.FillTypeCallItems(typeCallCaptions());
    dialog.PrepareLineChange(record, line);
    dialog.exec();
}

void TFrmMain::BtnDeleteModemClick()
{
    const int row = selectedModemRow();
    if (row < 0)
        return;
    // The line is taken before the question: the list may be read again while it is open.
    const int idModem = dm_.AQbeModem->value(row, QStringLiteral("IdModem")).toInt();
    const QString text =
        GetMsg(1001) + QLatin1Char('\r') +
        dm_.AQbeModem->value(row, QStringLiteral("ModemName")).toString() + GetMsg(1002) +
        dm_.AQbeModem->value(row, QStringLiteral("ComPort")).toString() + QLatin1Char('?');
    if (ShowMessageBox(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    try {
        LineConfiguration(dm_, receivingLines_->lines()).RemoveLine(idModem);
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
        return;
    }
    dm_.AQbeModem->open();
}

bool TFrmMain::mayConfigureLines() const
{
    return userSession_->loggedIn() &&
           UserLevelShows(quint32(userSession_->level()), ComponentTag(ui_->TaShtHardware));
}

void TFrmMain::NewBoardFound(const QString& serial)
{
    if (!mayConfigureLines())
        LogEvent(GetMsg(1271) + serial);
    newBoards_->Add(serial);
}

void TFrmMain::ShowBoardsWaiting(const QStringList& serials)
{
    lockScreen_->ShowBoardsWaiting(
        serials.isEmpty() ? QString() : GetMsg(1270) + serials.join(QStringLiteral(", ")));
}

void TFrmMain::OfferNewBoard(TModemInfo& line, const QString& serial)
{
    TFrmModem& dialog = FrmModem();
    dialog.FillTypeCallItems(typeCallCaptions());
    dm_.AQbeModem->open();
    dialog.PrepareNewBoard(serial, &line);
    line.Active = false;
    // Saving opens the board, which makes its line active; a line left without a row stays
    // inactive and is offered again at the next start. A dialog closed by a lock of the window
    // waits for the next user who may configure lines.
    if (dialog.exec() != QDialog::Accepted && !mayConfigureLines())
        newBoards_->Add(serial);
}

void TFrmMain::LogEvent(const QString& text, int idModem, const QString& modemName)
{
    eventLog_->LogEvent(text, idModem, modemName);
}

void TFrmMain::SetAppIcon(int index)
{
    const QIcon icon = AppIcons::picture(index);
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!firstActivationDone_)
        QTimer::singleShot(0, this, &TFrmMain::FormActivate);
}

void TFrmMain::FormActivate()
{
    if (firstActivationDone_)
        return;
    QCoreApplication::processEvents();
    ui_->PgCtrlMain->setCurrentWidget(ui_->TaShtSettings);
    ui_->PgCtrlSettings->setCurrentWidget(ui_->TaShtUsers);
    usersPage_->Refresh();
    BtnLogoutClick();
    LogEvent(GetMsg(1026));
    // Which build a workstation runs, read in its event list and Events.txt beside its start;
    // the start event keeps its text, which reports and queries look for as it is.
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        LogEvent(QStringLiteral("Verze programu: Movexa %1").arg(version));
    if (!dm_.journalModeEvent().isEmpty())
        LogEvent(dm_.journalModeEvent());
    firstActivationDone_ = true;
    // Supervision runs even when opening a line fails (a setting the database does not give),
    // and before the lines open: a new board found there waits for the operator's answer in a
    // dialog, and meanwhile calls must escalate and the service manager hear that we are up.
    TmrQuActPorts->start();
    TmrAnswActPorts->start();
    supervision_->start();
    health_->start();
    receivingLines_->OpenComLines();
    receivingLines_->OpenBoards();
}

bool TFrmMain::FormCloseQuery()
{
    if (stoppingFromOutside_ || !userSession_->loggedIn())
        return true;
    ShowMessageBox(this, QMessageBox::Information, GetMsg(1053));
    ui_->PgCtrlMain->setCurrentWidget(ui_->TaShtSettings);
    ui_->PgCtrlSettings->setCurrentWidget(ui_->TaShtUsers);
    return false;
}

void TFrmMain::FormClose()
{
    TmrInput->stop();
    TmrQuActPorts->stop();
    TmrAnswActPorts->stop();
    health_->stop();
    // Only a stop from outside gets here with somebody logged in.
    userSession_->LogOut();
    LogEvent(GetMsg(1024));
    // The closing line must reach the list and Events.txt before the loop ends.
    QCoreApplication::sendPostedEvents(this);
    WriteRegistryString(registryKey, languageValue, QString::number(LiftGlobal::CurrentLanguageId),
                        true);
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    event->accept();
}

void TFrmMain::changeEvent(QEvent* event)
{
    // The last of minimise, maximise and restore, for restoring the window on an alarm.
    if (event->type() == QEvent::WindowStateChange) {
        if (isMinimized())
            LastSysCommand = SC_MINIMIZE;
        else if (isMaximized())
            LastSysCommand = SC_MAXIMIZE;
        else
            LastSysCommand = SC_RESTORE;
    }
    QMainWindow::changeEvent(event);
}
