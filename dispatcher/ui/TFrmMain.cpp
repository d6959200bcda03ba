#include "TFrmMain.h"

#include "ui_TFrmMain.h"

#include "AlarmConsole.h"
#include "AppIcons.h"
#include "CallList.h"
#include "CallRegistration.h"
#include "DispatcherMessages.h"
#include "EventLog.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "Registry.h"
#include "SecuritySettings.h"
#include "TDmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSqlQuery>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace {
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
    EventFilePath = ProgramPaths::filePath(QStringLiteral("Events.txt"));

    eventLog_ = new EventLog(dm_, this);
    eventLog_->setEventFilePath(EventFilePath);
    eventLog_->setConsoleEcho(options_.consoleEvents);
    ui_->LiBEvents->setModel(eventLog_->lines());
    SetStringPacketReceiver(this, [this](std::unique_ptr<TStringPacket> packet) {
        eventLog_->AddEventLine(std::move(packet));
    });

    TmrInput = new QTimer(this);
    TmrInput->setObjectName(QStringLiteral("TmrInput"));
    TmrInput->setInterval(50);
    TmrQuActPorts = new QTimer(this);
    TmrQuActPorts->setObjectName(QStringLiteral("TmrQuActPorts"));
    TmrQuActPorts->setInterval(10000);
    TmrAnswActPorts = new QTimer(this);
    TmrAnswActPorts->setObjectName(QStringLiteral("TmrAnswActPorts"));
    TmrAnswActPorts->setInterval(10000);

    dm_.OpenDatabase();
    callRegistration_ = std::make_unique<CallRegistration>(dm_);
    openCallList();
    alarmConsole_ = new AlarmConsole(*this);
    dm_.AQbeKlientLookup->open();
    openLineList();

    bool isNumber = false;
    const int language =
        ReadRegistryString(registryKey, languageValue, true).toInt(&isNumber);
    LiftGlobal::CurrentLanguageId = isNumber ? language : 0;
    fillLanguages();
    translateWindow();

    LiftGlobal::PasswordKeyText =
        SecuritySettings::passwordKeyText(LiftGlobal::PasswordKeyText + windowKeyPart);
    TmrInput->start();

    ui_->ChBLoggingToFile->setChecked(dm_.GetFlagSetting(QStringLiteral("LOGGINGTOFILE")));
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
    connect(ui_->CmBLanguages, &QComboBox::activated, this, &TFrmMain::CmBLanguagesChange);
    connect(eventLog_, &EventLog::lineAdded, this, [this](int row) {
        ui_->LiBEvents->setCurrentIndex(eventLog_->lines()->index(row));
    });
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
    dm_.AQbeModem->setStatement(QStringLiteral(
        "SELECT * FROM Modemy WHERE ComputerName LIKE :ComputerName AND Deleted <> TRUE ORDER BY "
        "ComPort"));
    dm_.AQbeModem->setParameter(QStringLiteral("ComputerName"), LiftGlobal::LocalComputerName);
    dm_.AQbeModem->open();
    ui_->DbGridModemy->setModel(dm_.AQbeModem);
}

void TFrmMain::fillLanguages()
{
    ui_->CmBLanguages->clear();
    QSqlQuery query(dm_.ADOConnMain());
    query.exec(QStringLiteral(
        "SELECT DISTINCT InterLngs.IdLanguage, InterLngs.LanguageName FROM InterLngs INNER JOIN "
        "InterTexts ON InterLngs.IdLanguage = InterTexts.IdLanguage"));
    while (query.next())
        ui_->CmBLanguages->addItem(query.value(1).toString(), query.value(0).toInt());
    ui_->CmBLanguages->setCurrentIndex(ui_->CmBLanguages->findData(LiftGlobal::CurrentLanguageId));
}

void TFrmMain::translateWindow()
{
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
}

void TFrmMain::CmBLanguagesChange(int index)
{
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
    dm_.SetSetting(QStringLiteral("CALLBACKENABLE"),
                   checked ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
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
    LogEvent(GetMsg(1026));
    firstActivationDone_ = true;
    TmrQuActPorts->start();
    TmrAnswActPorts->start();
}

bool TFrmMain::FormCloseQuery()
{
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
