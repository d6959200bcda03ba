#pragma once

#include "GsmCommittedSms.h"
#include "GsmDialogue.h"
#include "GsmSmsParts.h"
#include "LineCommand.h"

#include <QByteArray>
#include <QList>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <memory>

class QSerialPort;
class TFT232;

// One receiving line of this computer: a GSM modem on a serial port or a receiver board on
// USB (DeviceName = the board's serial number), with its command queue and supervision state.
class TModemInfo
{
public:
    static constexpr int UsbRxBufferSize = 2048;
    static constexpr int AwaitingAnswer = 2147483647;

    TModemInfo();
    ~TModemInfo();

    bool isBoardLine() const { return !DeviceName.isEmpty(); }
    bool hasOpenDevice() const;
    bool queueIdle() const { return CommandIndex < 0 || CommandIndex >= Commands.size(); }
    bool commandPending() const { return CommandIndex >= 0 && CommandIndex < Commands.size(); }
    // The current command was written and its answer is awaited (the pacing keeps counting
    // down from AwaitingAnswer, which it never gets near to using up).
    bool awaitingAnswer() const { return commandPending() && SendCountdown > AwaitingAnswer / 2; }

    // Copies the row's configuration; option flags come from the settings DeviceName|command.
    void LoadLineConfig(const QSqlRecord& row,
                        const std::function<QString(const QString&)>& getSetting);

    // Opens the board by its serial number (closing any earlier connection).
    bool OpenUsbBoard();
    void closeUsbBoard();

    // Writes the current command followed by CR LF; false when nothing was written.
    bool SendNextCommand();

    // Appends a command; an idle line starts again at its first command.
    void appendCommand(const LineCommand& command);
    // Called when the current command's answer arrived: the next one or idle.
    void advanceQueue();

    bool Active = false;
    QSerialPort* Port = nullptr; // owned by the line list
    std::unique_ptr<TFT232> Usb;
    int UsbRxCount = 1;
    bool UsbLinkOk = false;
    QList<LineCommand> Commands;
    int CommandIndex = -1;
    int BoardMode = -1;
    GsmDialogue Gsm;              // holds RxText, the received text not yet consumed
    GsmCommittedSms CommittedSms; // registered SMS not yet confirmed deleted from the SIM
    GsmSmsParts SmsParts;         // parts of concatenated SMS waiting for the others
    QString ModemName;
    QString LastClip;
    QString LastId;
    int LineState = -1;
    int Index = 0;
    int ShownState = -1;
    qint64 LastSendTime = -1; // Clock::elapsedMs(); -1 when nothing is awaited
    qint64 LastAliveTime = 0; // Clock::elapsedMs()
    int IdModem = 0;
    int TypeCall = 0;
    int LengthRinging = 0;
    QString Pin;
    int IntervalSms = 0;
    int SmsCountdown = 0;
    int SendCountdown = 0;
    bool CallBackPending = false;
    bool RingingEpisode = false;  // a ringing call was registered; its rings may still follow
    qint64 LastRingTime = 0;      // Clock::elapsedMs() of the episode's last RING or CLIP
    bool HangUpConfirmed = false; // the episode's "ATH" was answered "OK"
    // A modem that stopped answering: its port is closed and opened again after ReopenPauseMs,
    // which grows with every attempt that stays unanswered (0: the modem answers).
    qint64 ReopenAtMs = -1; // Clock::elapsedMs() of the next opening; -1 when none is due
    qint64 ReopenPauseMs = 0;
    bool SimFull = false;        // the SIM has no room for another SMS
    bool CallRejectSent = false; // the episode's "AT+CHUP" went into the queue
    int ComPort = 0;
    QString DeviceName;
    int DeviceIndex = -1;
    int Baud = 9600;
    int DataBits = 8;
    int StopBits = 1;
    int Parity = 0;
    LineOptions Options;
    QByteArray UsbRxBuffer; // bytes received from a board, at most UsbRxBufferSize
};
