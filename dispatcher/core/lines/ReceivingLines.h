#pragma once

#include "CallBack.h"
#include "GsmCommand.h"
#include "GsmReaction.h"
#include "GsmSms.h"
#include "LineStateList.h"
#include "TModems.h"

#include <QObject>
#include <QSqlRecord>
#include <QStringList>

#include <functional>

class CallRegistration;
class EventLog;
class QSerialPort;
class TDmMain;

// The logic of this computer's receiving lines: opening them, their command queues and pacing,
// reading the boards, supervision, and the state reports. Windows only show what it reports.
class ReceivingLines : public QObject, public CallBackTarget
{
    Q_OBJECT

public:
    static constexpr int inputInterval = 50;       // TmrInput
    static constexpr int supervisionInterval = 10; // seconds, TmrQuActPorts and TmrAnswActPorts

    ReceivingLines(TDmMain& dataModule, CallRegistration& registration, EventLog& eventLog,
                   QObject* parent = nullptr);
    ~ReceivingLines() override;

    TModems& lines() { return modems_; }
    LineStateList& lineStates() { return lineStates_; } // the lines that are down now

    static QList<LineCommand> BoardInitCommands(const TModemInfo& line);
    static QString stateText(int state);

    TModemInfo* AddLineFromRow(const QSqlRecord& row);
    bool PrepareLine(TModemInfo& line);
    void OpenLine(TModemInfo* line);
    void OpenComLines();
    void OpenBoards(); // board part of the first activation
    void DetectNewBoards();
    // Every BoardWatchMs of the input timer: boards that dropped off USB are opened and
    // prepared again once they are listed, and a board plugged in for the first time is
    // offered for configuration.
    void WatchBoards();
    static constexpr qint64 BoardWatchMs = 2000;
    void MarkLineAlive(TModemInfo& line);
    void ReconfigureLine(int port, int idModem); // message 1124
    void DisconnectLine(TModemInfo& line);

    // Message 1127: a line changed state. Posted, so that it runs after the current handler.
    void PostLineState(int index, int state);
    void ReportLineState(int index, int state);

    // Timer handlers.
    void InputTick();       // TmrInput: pacing of serial lines, draining every board
    void QueryTick();       // TmrQuActPorts: SMS and network query, keep-alive of boards
    void SupervisionTick(); // TmrAnswActPorts

    // Everything received on a serial-port line goes here.
    void ComDataReceived(TModemInfo& line, const QByteArray& chunk);

    // Dials a lift back through the board with that serial number.
    bool QueueCallBack(const QString& deviceName, const QList<CallBackCommand>& commands) override;

    // Night unless some active board reports day mode (1).
    bool boardsSayNight() const;

    // Stores one byte read from a board; a line it completes is handled at once.
    void BoardByteReceived(TModemInfo& line, char byte);

    // Handles one complete line of a board (without CR LF).
    void HandleBoardLine(TModemInfo& line, const QString& text);

signals:
    void errorBoxRequested(const QString& text);
    void lineStateChanged(int index);                            // the line list may need a refresh
    void newBoardFound(TModemInfo* line, const QString& serial); // offer the line dialog
    void boardModeReported();                                    // evaluate day/night
    void callBackCompleted();                                    // message 1042 in PnlCallingInfo
    void listingError(const QString& text); // a USB device listing failed (already logged)
    void beepRequested();                   // message 1126: "RING" received

private:
    bool openSerialPort(TModemInfo& line, bool announce = true);
    bool prepareLine(TModemInfo& line, bool announce);
    void closeSilentModem(TModemInfo& line, qint64 now);
    void reopenSilentModem(TModemInfo& line, qint64 now);
    void stopLine(TModemInfo& line);
    void writeRingingCall(TModemInfo& line, const QString& number);
    void ringingSeen(TModemInfo& line, GsmReaction& reaction);
    // The current command's answer arrived or the modem refused it (refusal: its error line).
    void commandEnded(TModemInfo& line, const GsmCommand& command,
                      const std::optional<QString>& refusal, std::optional<bool>& simFull);
    void setSimFull(TModemInfo& line, bool full);
    // Registers the readable messages of a listing; returns the SIM indexes of those whose
    // record was neither committed nor journaled, which must not be deleted.
    QStringList registerSmsListing(TModemInfo& line, const QList<GsmSms>& messages);
    void rememberSms(TModemInfo& line, const GsmSms& sms);
    void forgetSms(TModemInfo& line, const QStringList& indexes);
    void restoreSmsMemory(TModemInfo& line);
    void readBoard(TModemInfo& line, bool& anyRead);
    void boardLost(TModemInfo& line);
    void takeBoardLines(TModemInfo& line);
    QString portDeviceName(int port);
    QString computerRowsStatement(const QString& extraCondition) const;

    TDmMain& dm_;
    CallRegistration& registration_;
    EventLog& eventLog_;
    TModems modems_;
    LineStateList lineStates_;
    qint64 lastBoardWatch_ = 0;
    bool boardsOpened_ = false; // the watch starts after the first activation opened them
    bool watchingBoards_ = false;
    bool watchListingFailed_ = false; // a failing listing is reported once, not every watch
};
