#pragma once

#include <QMainWindow>

#include <memory>

class AlarmConsole;
class SupervisionConsole;
class CallRegistration;
class EventLog;
class GridTools;
class HealthConsole;
class LineStatePanel;
class SupportMailPanel;
class LineListModel;
class LockScreen;
class MasterDataPages;
class NewBoardQueue;
class QLabel;
class UserSession;
class UsersPage;
class ReceivingLines;
class RegistrationJournal;
class TFrmModem;
class TModemInfo;
class QCheckBox;
class QTableView;
class QTimer;
class SqlDataSet;
class TDmMain;

namespace Ui {
class TFrmMain;
}

// The dispatcher's main window: call lists, master data, settings and the event list.
class TFrmMain : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int SC_MINIMIZE = 61472;
    static constexpr int SC_MAXIMIZE = 61488;
    static constexpr int SC_RESTORE = 61728;

    struct Options
    {
        bool consoleEvents = false; // echo the event list to stdout (offscreen runs)
    };

    // FormCreate: opens the database; throws std::runtime_error when that fails for a reason
    // a retry cannot mend. A server that cannot be reached yet is taken up when it answers.
    TFrmMain(TDmMain& dataModule, Options options, QWidget* parent = nullptr);
    ~TFrmMain() override; // FormDestroy

    Ui::TFrmMain* ui() const { return ui_.get(); }
    TDmMain& dataModule() { return dm_; }
    CallRegistration& callRegistration() { return *callRegistration_; }
    EventLog& eventLog() { return *eventLog_; }
    ReceivingLines& receivingLines() { return *receivingLines_; }
    LineListModel& lineListModel() { return *lineListModel_; }
    // Reads this computer's lines again (a line another program or an administrator changed
    // in the database), keeping the selected one.
    void RefreshLineList();
    AlarmConsole& alarmConsole() { return *alarmConsole_; }
    SupervisionConsole& supervision() { return *supervision_; }
    RegistrationJournal& registrationJournal() { return *registrationJournal_; }
    UserSession& userSession() { return *userSession_; }
    LockScreen& lockScreen() { return *lockScreen_; }
    UsersPage& usersPage() { return *usersPage_; }
    MasterDataPages& masterData() { return *masterData_; }
    QLabel* PnlActUser() const { return pnlActUser_; }
    GridTools& gridTools() { return *gridTools_; }
    SupportMailPanel& supportMailPanel() { return *supportMailPanel_; }
    LineStatePanel& lineStatePanel() { return *lineStatePanel_; }
    HealthConsole& health() { return *health_; }

    // Log-in, log-out and night mode (the lock screen PnlLogout and the users page).
    void LockWindow(bool night);
    void UnlockWindow();
    void BtnLoginClick();
    void BtnLogoutClick();
    void BiBtnNightClick();
    void PgCtrlSettingsChange();
    // The boards asked for night (or, at a log-in from night, for day) have not all answered
    // within nightAnswerMs: a message names them; a log-in is not held back by them.
    void TmrNightWaitTimer();
    QTimer* TmrNightWait() const { return tmrNightWait_; }
    static constexpr int nightAnswerMs = 10000;

    // Somebody is logged in and the window is not locked: only then does anything the operator
    // does at the window (switching to it, the player's buttons) count as his.
    bool operatorPresent() const;

    // A stop from outside (SIGTERM, Ctrl+C, the desktop session ending): the window closes
    // even with a user logged in, who is logged out.
    void StopFromOutside();

    void LogEvent(const QString& text, int idModem = 0, const QString& modemName = {});

    // Message 1145: a REFRESH or AFTERSCROLL request from this or another workstation.
    void ProcessUdpRequest(const QStringList& request);
    void SetAppIcon(int index);

    bool NightMode = false;
    int LastSysCommand = SC_RESTORE;
    int DialogStackCount = -1;
    QString EventFilePath;
    QTimer* TmrInput;
    QTimer* TmrQuActPorts;
    QTimer* TmrAnswActPorts;

    bool firstActivationDone() const { return firstActivationDone_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    void initConnections();
    void DatabaseRestored();
    void fillLanguages();
    void translateWindow();
    void openCallList();
    void openLineList();
    void ChBLoggingToFileClick(bool checked);
    void ChBCallBackEnableClick(bool checked);
    void StoreFlagSetting(QCheckBox* box, const QString& key, bool checked);
    void CmBLanguagesChange(int index);
    void initLineList();
    void initUsers();
    void initGridTools();
    void translateDialog(QWidget* dialog);
    void ShowStateBox(const QString& text, int state);
    void ShowErrorBox(const QString& text);
    void ApplyBoardMode();
    void ShowNightWait();
    // With open emergency calls on this workstation, asks whether to leave them (log-out,
    // night); true to go on.
    bool ConfirmLeavingOpenCalls(const QString& question);
    void OfferNewBoard(TModemInfo& line, const QString& serial);
    void NewBoardFound(const QString& serial);
    void ShowBoardsWaiting(const QStringList& serials);
    // The line dialog is as closed as the hardware page it belongs to.
    bool mayConfigureLines() const;
    void BtnNewModemClick();
    void BtnEditModemClick();
    void BtnDeleteModemClick();
    TFrmModem& FrmModem(); // the line dialog, created at its first use
    QStringList typeCallCaptions() const;
    int selectedModemRow() const;
    void BtnConnectModemClick();
    void BtnDisconnectModemClick();
    void ModemAfterScroll();
    TModemInfo* selectedLine() const;

    std::unique_ptr<Ui::TFrmMain> ui_;
    TDmMain& dm_;
    Options options_;
    std::unique_ptr<CallRegistration> callRegistration_;
    EventLog* eventLog_;
    ReceivingLines* receivingLines_;
    LineListModel* lineListModel_ = nullptr;
    TFrmModem* frmModem_ = nullptr;
    NewBoardQueue* newBoards_ = nullptr;
    AlarmConsole* alarmConsole_ = nullptr;
    SupervisionConsole* supervision_ = nullptr;
    RegistrationJournal* registrationJournal_ = nullptr;
    std::unique_ptr<UserSession> userSession_;
    LockScreen* lockScreen_ = nullptr;
    UsersPage* usersPage_ = nullptr;
    MasterDataPages* masterData_ = nullptr;
    QLabel* pnlActUser_ = nullptr;
    GridTools* gridTools_ = nullptr;
    SupportMailPanel* supportMailPanel_ = nullptr;
    LineStatePanel* lineStatePanel_ = nullptr;
    HealthConsole* health_ = nullptr;
    bool nightPending_ = false; // the night button asked the boards, their reports are awaited
    bool dayPending_ = false;   // a log-in from night asked the boards for day
    QTimer* tmrNightWait_ = nullptr;
    bool stoppingFromOutside_ = false;
    bool firstActivationDone_ = false;
    bool closed_ = false;
    bool startedWithoutDatabase_ = false;
};
