/*
 * Main dispatcher window. The constructor builds the event log, timers, registration journal,
 * database, synchronisation, call registration, receiving lines and alarm console in a fixed
 * order, then connects widgets, timers and line signals. ReceivingLines is the hub: the three
 * timers drive its ticks, and its signals open message boxes, refresh the line list, offer new
 * boards and report call-backs. Line buttons act on the selected Modemy row through a TFrmModem
 * dialog created on first use. Lines open only on the first show, in a queued FormActivate;
 * closing stops the timers, logs and stores the language once.
 */
#include "TFrmMain.h"

#include "ui_TFrmMain.h"

#include "AlarmConsole.h"
#include "CallsPage.h"
#include "AppIcons.h"
#include "CallList.h"
#include "CallRegistration.h"
#include "DispatcherMessages.h"
#include "EventLog.h"
#include "LineConfiguration.h"
#include "LineListModel.h"
#include "LineStateDelegate.h"
#include "ReceivingLines.h"
#include "RefreshDataSet.h"
#include "RefreshRequests.h"
#include "RegistrationJournal.h"
#include "UdpCast.h"
#include "UdpRequest.h"
#include "LiftGlobal.h"
#include "MessageBoxes.h"
#include "ProgramPaths.h"
#include "Registry.h"
#include "SecuritySettings.h"
#include "TDmMain.h"
#include "TFrmModem.h"
#include "TranslateForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QSqlQuery>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace {
// Registry location of the language id, read in the constructor and written back in FormClose.
const QString registryKey = QStringLiteral("\\Software\\Tervolt\\Movexa\\");
const QString languageValue = QStringLiteral("IdLanguage");
// Appended to the shared key text when the window is created.
const QString windowKeyPart = QStringLiteral("Tv7Lq2xW");
} // namespace

TFrmMain::TFrmMain(TDmMain& dataModule, Options options, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TFrmMain>()), dm_(dataModule),
      options_(options)
{
    ui_->setupUi(this);
    SetAppIcon(0);
    // Set before the event log is created, as it is handed to it two lines below.
    EventFilePath = ProgramPaths::filePath(QStringLiteral("Events.txt"));

    eventLog_ = new EventLog(dm_, this);
    eventLog_->setEventFilePath(EventFilePath);
    eventLog_->setConsoleEcho(options_.consoleEvents);
    ui_->LiBEvents->setModel(eventLog_->lines());
    // Every string packet becomes an event line; the destructor clears the receiver, so it cannot
    // call into this window after it is gone.
    SetStringPacketReceiver(this, [this](std::unique_ptr<TStringPacket> packet) {
        eventLog_->AddEventLine(std::move(packet));
    });

    TmrInput = new QTimer(this);
    TmrInput->setObjectName(QStringLiteral("TmrInput"));
    // Input is polled every 50 ms; query and supervision run every 10 s.
    TmrInput->setInterval(50);
    TmrQuActPorts = new QTimer(this);
    TmrQuActPorts->setObjectName(QStringLiteral("TmrQuActPorts"));
    // These two are started only in FormActivate, after the lines are open, while TmrInput starts
    // in the constructor.
    TmrQuActPorts->setInterval(10000);
    TmrAnswActPorts = new QTimer(this);
    TmrAnswActPorts->setObjectName(QStringLiteral("TmrAnswActPorts"));
    TmrAnswActPorts->setInterval(10000);

    // The journal is this process's before anything else starts: a second dispatcher on it
    // is refused here, before it opens the database or speaks to the other workstations.
    registrationJournal_ = new RegistrationJournal(
        ProgramPaths::filePath(RegistrationJournal::fileName(LiftGlobal::LocalComputerName)),
        *eventLog_, this);
    dm_.OpenDatabase();
    // A channel that does not start is an event and a warning on the calls page.
    dm_.StartSynchronisation();
    // Created before ReceivingLines, which takes it by reference.
    callRegistration_ = std::make_unique<CallRegistration>(dm_);
    receivingLines_ = new ReceivingLines(dm_, *callRegistration_, *eventLog_, this);
    openCallList();
    alarmConsole_ = new AlarmConsole(*this);
    // Announcements of this computer come back through the synchronisation channel.
    alarmConsole_->setLocalAnnouncements(false);
    alarmConsole_->setCallBackTarget(receivingLines_);
    // Calls the database refused wait in a local journal; what an earlier run left there is
    // written (or alerted) before any line opens.
    callRegistration_->setJournal(registrationJournal_);
    alarmConsole_->watchJournal(*registrationJournal_);
    alarmConsole_->watchSynchronisation(*dm_.udpCast());
    registrationJournal_->Start();
    dm_.AQbeKlientLookup->open();
    // The Modemy dataset must be open before initLineList wraps it in the line list model.
    openLineList();
    initLineList();

    bool isNumber = false;
    // A missing or non-numeric value, such as "abc", fails toInt and gives language 0.
    const int language =
        ReadRegistryString(registryKey, languageValue, true).toInt(&isNumber);
    LiftGlobal::CurrentLanguageId = isNumber ? language : 0;
    // Filled after CurrentLanguageId is set, so the combo can select the stored language.
    fillLanguages();
    translateWindow();

    // The key text is rebuilt from its current value with windowKeyPart appended, once for each
    // window created.
    LiftGlobal::PasswordKeyText =
        SecuritySettings::passwordKeyText(LiftGlobal::PasswordKeyText + windowKeyPart);
    TmrInput->start();

    // setChecked does not emit clicked, so loading the flags writes nothing back; the handlers are
    // connected only afterwards, in initConnections.
    ui_->ChBLoggingToFile->setChecked(dm_.GetFlagSetting(QStringLiteral("LOGGINGTOFILE")));
    // The log's file logging follows the loaded flag.
    eventLog_->setLoggingToFile(ui_->ChBLoggingToFile->isChecked());
    ui_->ChBCallBackEnable->setChecked(dm_.GetFlagSetting(QStringLiteral("CALLBACKENABLE")));
    initConnections();
}

TFrmMain::~TFrmMain()
{
    SetStringPacketReceiver(nullptr, {});
}

void TFrmMain::initConnections()
{
    connect(ui_->ChBLoggingToFile, &QCheckBox::clicked, this, &TFrmMain::ChBLoggingToFileClick);
    connect(ui_->ChBCallBackEnable, &QCheckBox::clicked, this,
            &TFrmMain::ChBCallBackEnableClick);
    // activated fires only on a user choice, so the setCurrentIndex in fillLanguages does not
    // retranslate.
    connect(ui_->CmBLanguages, &QComboBox::activated, this, &TFrmMain::CmBLanguagesChange);
    // The timers call ReceivingLines directly; this window only owns them.
    connect(TmrInput, &QTimer::timeout, receivingLines_, &ReceivingLines::InputTick);
    connect(TmrQuActPorts, &QTimer::timeout, receivingLines_, &ReceivingLines::QueryTick);
    connect(TmrAnswActPorts, &QTimer::timeout, receivingLines_, &ReceivingLines::SupervisionTick);
    connect(receivingLines_, &ReceivingLines::stateBoxRequested, this, &TFrmMain::ShowStateBox);
    connect(receivingLines_, &ReceivingLines::errorBoxRequested, this, &TFrmMain::ShowErrorBox);
    connect(receivingLines_, &ReceivingLines::lineStateChanged, this, [this] {
        // State changes reach the line list model only while the settings page is shown.
        if (ui_->PgCtrlMain->currentWidget() == ui_->TaShtSettings)
            lineListModel_->statesChanged();
    });
    connect(receivingLines_, &ReceivingLines::boardModeReported, this, &TFrmMain::ApplyBoardMode);
    connect(receivingLines_, &ReceivingLines::newBoardFound, this, &TFrmMain::OfferNewBoard);
    connect(receivingLines_, &ReceivingLines::callBackCompleted, this,
            [this] { alarmConsole_->callsPage().ShowCallBackDone(); });
    connect(receivingLines_, &ReceivingLines::beepRequested, this, [] { QApplication::beep(); });
    connect(ui_->BtnConnectModem, &QPushButton::clicked, this, &TFrmMain::BtnConnectModemClick);
    connect(ui_->BtnDisconnectModem, &QPushButton::clicked, this,
            &TFrmMain::BtnDisconnectModemClick);
    connect(ui_->BtnNewModem, &QPushButton::clicked, this, &TFrmMain::BtnNewModemClick);
    connect(ui_->BtnEditModem, &QPushButton::clicked, this, &TFrmMain::BtnEditModemClick);
    connect(ui_->BtnDeleteModem, &QPushButton::clicked, this, &TFrmMain::BtnDeleteModemClick);
    // After each reopen of the Modemy dataset, for example after a delete, the edit and delete
    // buttons are re-evaluated.
    connect(dm_.AQbeModem, &SqlDataSet::opened, this, &TFrmMain::ModemAfterScroll);
    connect(eventLog_, &EventLog::lineAdded, this, [this](int row) {
        ui_->LiBEvents->setCurrentIndex(eventLog_->lines()->index(row));
    });
    connect(dm_.refreshRequests(), &RefreshRequests::udpRequestPosted, this,
            &TFrmMain::ProcessUdpRequest);
}

void TFrmMain::openCallList()
{
    // The statement is set before open, so the first open runs it.
    dm_.AQbeCallWithDet->setStatement(CallList::selectStatement());
    dm_.AQbeCallWithDet->open();
    dm_.AQbeServices->open();
    ui_->DBGridServices->setModel(dm_.AQbeServices);
    dm_.AQbeErrors->open();
    ui_->DbGridErrors->setModel(dm_.AQbeErrors);
}

void TFrmMain::openLineList()
{
    // Only this computer's lines that are not deleted, ordered by port; the parameter is bound
    // before open.
    dm_.AQbeModem->setStatement(QStringLiteral(
        "SELECT * FROM Modemy WHERE ComputerName LIKE :ComputerName AND Deleted <> TRUE ORDER BY "
        "ComPort"));
    dm_.AQbeModem->setParameter(QStringLiteral("ComputerName"), LiftGlobal::LocalComputerName);
    dm_.AQbeModem->open();
}

void TFrmMain::initLineList()
{
    // The model combines the dataset rows with the live lines of ReceivingLines for the state
    // column.
    lineListModel_ = new LineListModel(*dm_.AQbeModem, receivingLines_->lines(), this);
    ui_->DbGridModemy->setModel(lineListModel_);
    ui_->DbGridModemy->setItemDelegateForColumn(LineListModel::ColState,
                                               new LineStateDelegate(ui_->DbGridModemy));
    ui_->DbGridModemy->horizontalHeader()->setSectionResizeMode(LineListModel::ColState,
                                                                QHeaderView::Stretch);
    // Sets the starting state of the edit and delete buttons.
    ModemAfterScroll();
}

void TFrmMain::fillLanguages()
{
    ui_->CmBLanguages->clear();
    QSqlQuery query(dm_.ADOConnMain());
    // The inner join with DISTINCT lists each language that has at least one text, once.
    query.exec(QStringLiteral(
        "SELECT DISTINCT InterLngs.IdLanguage, InterLngs.LanguageName FROM InterLngs INNER JOIN "
        "InterTexts ON InterLngs.IdLanguage = InterTexts.IdLanguage"));
    while (query.next())
        ui_->CmBLanguages->addItem(query.value(1).toString(), query.value(0).toInt());
    // findData gives -1 when the current id is not listed, which leaves the combo with no
    // selection.
    ui_->CmBLanguages->setCurrentIndex(ui_->CmBLanguages->findData(LiftGlobal::CurrentLanguageId));
}

void TFrmMain::translateWindow()
{
    TranslateForm(this, nullptr, LiftGlobal::CurrentLanguageId, true, DispatcherMessages(),
                  DispatcherMessageCount(), dm_.ADOConnMain());
}

void TFrmMain::CmBLanguagesChange(int index)
{
    // An index of -1 means no item, which is ignored.
    if (index < 0)
        return;
    LiftGlobal::CurrentLanguageId = ui_->CmBLanguages->itemData(index).toInt();
    translateWindow();
}

void TFrmMain::ChBLoggingToFileClick(bool checked)
{
    dm_.SetSetting(QStringLiteral("LOGGINGTOFILE"),
                   checked ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    eventLog_->setLoggingToFile(checked);
}

void TFrmMain::ChBCallBackEnableClick(bool checked)
{
    // Only stored here; nothing in this window applies it.
    dm_.SetSetting(QStringLiteral("CALLBACKENABLE"),
                   checked ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void TFrmMain::ProcessUdpRequest(const QStringList& request)
{
    const QString kind = UdpRequest::Value(request, QStringLiteral("UDPREQUEST"));
    if (kind != QLatin1String("REFRESH"))
        return; // AFTERSCROLL: the users view follows with the log-in part
    const QString table = UdpRequest::Value(request, QStringLiteral("TABLENAME"));
    if (table.isEmpty())
        return;
    // KEY falls back to 0 when absent or non-numeric; any non-empty NEWRECORD, such as "1", marks
    // a new record.
    alarmConsole_->processRefresh(table, UdpRequest::Value(request, QStringLiteral("KEY")).toLongLong(),
                                  !UdpRequest::Value(request, QStringLiteral("NEWRECORD")).isEmpty());
}

int TFrmMain::selectedModemRow() const
{
    // Same fallback as the record lists: row 0 when nothing is current and rows exist, else -1.
    return ui_->DbGridModemy->currentIndex().isValid() ? ui_->DbGridModemy->currentIndex().row()
                                                       : (dm_.AQbeModem->rowCount() > 0 ? 0 : -1);
}

TModemInfo* TFrmMain::selectedLine() const
{
    const int row = selectedModemRow();
    if (row < 0)
        return nullptr;
    // The live line is found by the row's ComPort; nullptr when none matches.
    return receivingLines_->lines().FindLineByPort(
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
    // Edit and delete are enabled only while there is at least one row; delete always mirrors
    // edit.
    ui_->BtnEditModem->setEnabled(dm_.AQbeModem->rowCount() > 0);
    ui_->BtnDeleteModem->setEnabled(ui_->BtnEditModem->isEnabled());
}

void TFrmMain::ShowStateBox(const QString& text, int state)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a 1920 by 1080 screen with two boxes open: x = min(960 + 20, 1870) = 980 and y = min(540
    // + 20, 1030) = 560; the cap keeps the box's corner at least 50 pixels from the edges.
    const int x = std::min(screen.width() / 2 + 10 * DialogStackCount, screen.width() - 50);
    const int y = std::min(screen.height() / 2 + 10 * DialogStackCount, screen.height() - 50);
    // Modal for the operator, but the timers and the lines keep running behind it; boxes
    // that come while another is open are placed 10 pixels further down and right.
    auto* box = new QMessageBox(state == 0 ? QMessageBox::Information : QMessageBox::Critical,
                                QStringLiteral("Movexa"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("LineStateBox"));
    // show() returns at once, and the box deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->move(x, y);
    ++DialogStackCount;
    // Each closed box lowers the count, so the next one starts nearer the centre.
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
    const bool night = receivingLines_->boardsSayNight();
    // An unchanged mode returns early.
    if (night == NightMode)
        return;
    // The log-in part locks or unlocks the window here; until then the mode is only kept.
    NightMode = night;
}

TFrmModem& TFrmMain::FrmModem()
{
    // Created once, parented to this window and reused for every later dialog.
    if (!frmModem_)
        frmModem_ = new TFrmModem(dm_, *receivingLines_, this);
    return *frmModem_;
}

QStringList TFrmMain::typeCallCaptions() const
{
    // Emergency calls, service calls, error messages: the first three pages, as translated.
    QStringList captions;
    // The captions are read each time the dialog opens, so they follow the current translation.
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
    const QSqlRecord record = dm_.AQbeModem->record(row);
    // Trimmed, so a DeviceName of only spaces counts as empty and the row is matched by port.
    const QString device = record.value(QStringLiteral("DeviceName")).toString().trimmed();
    // A board row is never matched by port: every board line has port 0.
    TModemInfo* line = !device.isEmpty() ? receivingLines_->lines().FindLineByDevice(device)
                                         : receivingLines_->lines().FindLineByPort(
                                               record.value(QStringLiteral("ComPort")).toInt());
    // With no matching live line, no dialog opens.
    if (!line)
        return;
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
    // Built from message 1001, a carriage return, the line's ModemName, message 1002, its ComPort
    // and a question mark.
    const QString text =
        GetMsg(1001) + QLatin1Char('\r') +
        dm_.AQbeModem->value(row, QStringLiteral("ModemName")).toString() + GetMsg(1002) +
        dm_.AQbeModem->value(row, QStringLiteral("ComPort")).toString() + QLatin1Char('?');
    if (ShowMessageBox(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    try {
        // A std::exception from RemoveLine is shown in an error box, and the dataset is not
        // reopened.
        LineConfiguration(dm_, receivingLines_->lines())
            .RemoveLine(dm_.AQbeModem->value(row, QStringLiteral("IdModem")).toInt());
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
        return;
    }
    // Reopening refreshes the grid, and its opened signal updates the buttons.
    dm_.AQbeModem->open();
}

void TFrmMain::OfferNewBoard(TModemInfo* line, const QString& serial)
{
    TFrmModem& dialog = FrmModem();
    dialog.FillTypeCallItems(typeCallCaptions());
    // Reopened before the dialog is prepared, so it works on current rows.
    dm_.AQbeModem->open();
    dialog.PrepareNewBoard(serial, line);
    // The line stays inactive while the dialog is open and is activated again only when the dialog
    // is accepted.
    line->Active = false;
    if (dialog.exec() == QDialog::Accepted)
        line->Active = true;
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
    // The zero-delay timer runs FormActivate after the window is shown; FormActivate checks the
    // flag again, because several show events can queue more than one call.
    if (!firstActivationDone_)
        QTimer::singleShot(0, this, &TFrmMain::FormActivate);
}

void TFrmMain::FormActivate()
{
    if (firstActivationDone_)
        return;
    // Pending events are handled before the pages are switched and the lines opened.
    QCoreApplication::processEvents();
    ui_->PgCtrlMain->setCurrentWidget(ui_->TaShtSettings);
    ui_->PgCtrlSettings->setCurrentWidget(ui_->TaShtUsers);
    LogEvent(GetMsg(1026));
    firstActivationDone_ = true;
    receivingLines_->OpenComLines();
    receivingLines_->OpenBoards();
    // Query and supervision start only once the COM lines and boards have been opened.
    TmrQuActPorts->start();
    TmrAnswActPorts->start();
}

bool TFrmMain::FormCloseQuery()
{
    // Closing is always allowed.
    return true;
}

void TFrmMain::FormClose()
{
    TmrInput->stop();
    TmrQuActPorts->stop();
    TmrAnswActPorts->stop();
    LogEvent(GetMsg(1024));
    // The closing line must reach the list and Events.txt before the loop ends.
    QCoreApplication::sendPostedEvents(this);
    // The language id is stored as decimal text, which the constructor reads back with toInt.
    WriteRegistryString(registryKey, languageValue, QString::number(LiftGlobal::CurrentLanguageId),
                        true);
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // FormClose runs only for the first accepted close, even if more close events arrive.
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
        // Minimised is checked first; a state that is neither minimised nor maximised counts as
        // restore.
        if (isMinimized())
            LastSysCommand = SC_MINIMIZE;
        else if (isMaximized())
            LastSysCommand = SC_MAXIMIZE;
        else
            LastSysCommand = SC_RESTORE;
    }
    QMainWindow::changeEvent(event);
}
