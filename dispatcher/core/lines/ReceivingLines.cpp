#include "ReceivingLines.h"

#include "BoardLineAssembler.h"
#include "CallRegistration.h"
#include "Clock.h"
#include "EventLog.h"
#include "FT232.h"
#include "FTDeviceList.h"
#include "FTStatus.h"
#include "GsmCommand.h"
#include "GsmSmsListing.h"
#include "LiftGlobal.h"
#include "StringPacket.h"
#include "TDmMain.h"

#include <QHash>
#include <QSerialPort>
#include <QSqlQuery>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {
constexpr qint64 keepAliveAfterMs = 120 * 1000;
constexpr qint64 boardSilentMs = 210 * 1000;
constexpr qint64 answerTimeoutMs = 15 * 1000;
constexpr qint64 noNetworkMs = 60 * 1000;
// A silent modem's port stays closed this long before the first new opening; every opening that
// stays unanswered doubles the pause, up to the longest.
constexpr qint64 firstReopenPauseMs = 10 * 1000;
constexpr qint64 longestReopenPauseMs = 5 * 60 * 1000;
// A modem repeats RING about every five seconds while a call rings; a longer pause ends the
// episode even when no hang-up was confirmed.
constexpr qint64 ringingEpisodeGapMs = 15 * 1000;
// A board that never stops sending must not hold the main thread: one tick reads at most
// this many passes; the rest waits for the next tick 50 ms later.
constexpr int maxPassesPerTick = 64;
static_assert(BoardLineAssembler::Capacity == TModemInfo::UsbRxBufferSize);

// Line time-outs: a time of day set back or ahead must not stretch or cut them.
qint64 nowMs()
{
    return Clock::elapsedMs();
}

// How long a modem line may go without a sign of life before it counts as without network.
// Its registration is queried only every IntervalSms seconds (on the 10 s ticks), and the
// answer takes a moment: the window must outlast that period, or a healthy modem with a long
// interval is reported every cycle.
qint64 noNetworkWindowMs(const TModemInfo& line)
{
    const int tick = ReceivingLines::supervisionInterval;
    const qint64 period = std::max((line.IntervalSms + tick - 1) / tick, 1) * tick;
    return std::max(noNetworkMs, (period + 3 * tick) * 1000);
}

bool endsWithAnswer(const QString& received, const QString& answer)
{
    return received.endsWith(answer, Qt::CaseInsensitive);
}
} // namespace

ReceivingLines::ReceivingLines(TDmMain& dataModule, CallRegistration& registration,
                               EventLog& eventLog, QObject* parent)
    : QObject(parent), dm_(dataModule), registration_(registration), eventLog_(eventLog)
{
    // A board that cannot be listed takes no calls: the operator must learn of it.
    SetFTListingErrorReporter([this](const QString& text) {
        if (watchingBoards_ && std::exchange(watchListingFailed_, true))
            return;
        eventLog_.LogEvent(text);
        emit listingError(text);
    });
    registration_.setFailureReporter([this](const JournalEntry& entry, const QString& error) {
        eventLog_.LogEvent(GetMsg(1031) + entry.caller + QStringLiteral(" / ") + entry.serial +
                               QStringLiteral(" (") + error + QLatin1Char(')'),
                           entry.idModem, entry.lineName);
    });
}

ReceivingLines::~ReceivingLines()
{
    SetFTListingErrorReporter({});
}

QList<LineCommand> ReceivingLines::BoardInitCommands(const TModemInfo& line)
{
    const QString crlf = QStringLiteral("\r\n");
    QList<LineCommand> commands = {
        {QStringLiteral("AT@RESET"), QStringLiteral("RESET\r\n")},
        {QStringLiteral("AT@AUTO"), crlf},
        {line.TypeCall == 0 ? QStringLiteral("AT@TYPE1") : QStringLiteral("AT@TYPE0"), crlf},
        {QStringLiteral("AT@TIME%1").arg(line.LengthRinging, 2, 10, QLatin1Char('0')), crlf},
        {QStringLiteral("AT@MOD?"), QStringLiteral("OK\r\n")}};
    for (const LineOption& option : line.Options) {
        if (option.Enabled)
            commands.append({option.Command, option.Answer});
    }
    return commands;
}

QString ReceivingLines::stateText(int state)
{
    switch (state) {
    case 0:
        return GetMsg(1004);
    case 1:
        return GetMsg(1005);
    case 2:
        return GetMsg(1006);
    default:
        return {};
    }
}

QString ReceivingLines::computerRowsStatement(const QString& extraCondition) const
{
    return QStringLiteral("SELECT * FROM Modemy WHERE UPPER(ComputerName) = UPPER(?) ") +
           extraCondition + QStringLiteral(" AND Deleted <> TRUE ORDER BY ComPort");
}

TModemInfo* ReceivingLines::AddLineFromRow(const QSqlRecord& row)
{
    const QString device = row.value(QStringLiteral("DeviceName")).toString().trimmed();
    const int port = row.value(QStringLiteral("ComPort")).toInt();
    TModemInfo* line = nullptr;
    if (!device.isEmpty()) {
        line = modems_.FindOrAddBoardLine(device);
    } else if (port > 0) {
        line = modems_.FindLineByPort(port);
        if (!line)
            line = modems_.addLine();
        if (!line->Port) {
            line->Port = new QSerialPort(this);
            TModemInfo* target = line;
            connect(line->Port, &QSerialPort::readyRead, this, [this, target] {
                // The whole chunk, however large, in one piece.
                ComDataReceived(*target, target->Port->readAll());
            });
            connect(line->Port, &QSerialPort::errorOccurred, this,
                    [this, target](QSerialPort::SerialPortError error) {
                        if (error != QSerialPort::ResourceError)
                            return;
                        eventLog_.LogEvent(target->ModemName + QStringLiteral(": ") +
                                               target->Port->errorString(),
                                           target->IdModem, target->ModemName);
                        target->Port->close();
                        PostLineState(target->Index, 1);
                    });
        }
    } else {
        return nullptr;
    }
    line->LoadLineConfig(row, [this](const QString& key) { return dm_.GetSetting(key); });
    if (!line->isBoardLine())
        restoreSmsMemory(*line);
    return line;
}

QString ReceivingLines::portDeviceName(int port)
{
    const QString mapped = dm_.GetSetting(QStringLiteral("COM%1").arg(port)).trimmed();
    return mapped.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(port - 1) : mapped;
}

bool ReceivingLines::openSerialPort(TModemInfo& line, bool announce)
{
    QSerialPort& port = *line.Port;
    if (port.isOpen())
        port.close();
    if (line.ComPort <= 0)
        return false;
    port.setPortName(portDeviceName(line.ComPort));
    port.setBaudRate(line.Baud > 0 ? line.Baud : 9600);
    port.setDataBits(line.DataBits >= 5 && line.DataBits <= 8 ? QSerialPort::DataBits(line.DataBits)
                                                              : QSerialPort::Data8);
    port.setStopBits(line.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port.setParity(line.Parity == 1   ? QSerialPort::OddParity
                   : line.Parity == 2 ? QSerialPort::EvenParity
                                      : QSerialPort::NoParity);
    if (port.open(QIODevice::ReadWrite)) {
        if (announce)
            PostLineState(line.Index, 0);
        return true;
    }
    if (!announce)
        return false;
    PostLineState(line.Index, 1);
    emit errorBoxRequested(GetMsg(1013) + QString::number(line.ComPort) + GetMsg(1014));
    return false;
}

bool ReceivingLines::PrepareLine(TModemInfo& line)
{
    // An opening by hand or by a new configuration ends any restart of a silent modem.
    line.ReopenAtMs = -1;
    line.ReopenPauseMs = 0;
    return prepareLine(line, true);
}

// announce: report the opened port as connected, or the failure with its box; a silent modem's
// new opening says nothing until the modem answers.
bool ReceivingLines::prepareLine(TModemInfo& line, bool announce)
{
    line.Active = false;
    line.CallBackPending = false;
    if (!line.isBoardLine()) {
        if (!line.Port || !openSerialPort(line, announce))
            return false;
        line.Commands = GsmCommands::initialisation();
    } else {
        if (!line.Usb && !line.OpenUsbBoard())
            return false;
        line.Commands = BoardInitCommands(line);
    }
    line.LastAliveTime = nowMs();
    line.Gsm.clearRxText();
    line.CommandIndex = 0;
    line.Active = true;
    line.SmsCountdown = 20;
    return true;
}

void ReceivingLines::OpenLine(TModemInfo* line)
{
    if (!line)
        return;
    PostStringPacket(GetMsg(1028) + QLatin1Char(' ') + line->ModemName + QLatin1Char(':'));
    if (PrepareLine(*line))
        line->SendNextCommand();
}

void ReceivingLines::OpenComLines()
{
    QSqlQuery query(dm_.ADOConnMain());
    query.prepare(computerRowsStatement({}));
    query.addBindValue(LiftGlobal::LocalComputerName);
    QList<QSqlRecord> rows;
    if (query.exec()) {
        while (query.next())
            rows << query.record();
        query.finish();
        dm_.localCopy().setLines(rows);
    } else {
        // Without the database server the lines as last read still take calls (into the journal).
        rows = dm_.localCopy().lines();
    }
    for (const QSqlRecord& row : rows) {
        TModemInfo* line = AddLineFromRow(row);
        if (line && !line->isBoardLine())
            OpenLine(line);
    }
}

void ReceivingLines::OpenBoards()
{
    boardsOpened_ = true;
    lastBoardWatch_ = nowMs();
    int status = FTStatus::Ok;
    const int count = GetFTDeviceCount(&status);
    for (int i = 0; i < count; ++i) {
        if (GetFTDeviceDescription(i) != QLatin1String("Halvox"))
            continue;
        TModemInfo* line = modems_.FindLineByDevice(GetFTDeviceSerialNo(i));
        if (!line)
            continue;
        line->DeviceIndex = -i;
        OpenLine(line);
    }
    for (const auto& line : modems_) {
        if (line->isBoardLine() && !line->Usb)
            PostLineState(line->Index, 1);
    }
    // A listing that just failed would fail again and show its error a second time.
    if (status == FTStatus::Ok)
        DetectNewBoards();
}

void ReceivingLines::DetectNewBoards()
{
    const int count = GetFTDeviceCount();
    for (int i = 0; i < count; ++i) {
        // A configured board that is absent still holds its IdModem as device index; only a
        // line whose board is open really stands for device i.
        if (const TModemInfo* known = modems_.FindLineByDeviceIndex(i); known && known->Usb)
            continue;
        if (GetFTDeviceDescription(i) != QLatin1String("Halvox"))
            continue;
        const QString serial = GetFTDeviceSerialNo(i);
        if (serial.isEmpty() || modems_.FindLineByDevice(serial))
            continue;
        TModemInfo* line = modems_.FindOrAddBoardLine(serial);
        line->Active = false;
        emit newBoardFound(line, serial);
    }
}

void ReceivingLines::MarkLineAlive(TModemInfo& line)
{
    line.LastAliveTime = nowMs();
    PostLineState(line.Index, 0);
}

void ReceivingLines::ReconfigureLine(int port, int idModem)
{
    if (port > 0) {
        QSqlQuery query(dm_.ADOConnMain());
        query.prepare(computerRowsStatement(QStringLiteral("AND ComPort = ?")));
        query.addBindValue(LiftGlobal::LocalComputerName);
        query.addBindValue(port);
        query.exec();
        if (TModemInfo* line = modems_.FindLineByPort(port); line && line->Port)
            line->Port->close();
        if (query.next()) {
            const QSqlRecord row = query.record();
            query.finish();
            OpenLine(AddLineFromRow(row));
        }
    }
    if (idModem > 0) {
        QSqlQuery query(dm_.ADOConnMain());
        query.prepare(computerRowsStatement(QStringLiteral("AND IdModem = ?")));
        query.addBindValue(LiftGlobal::LocalComputerName);
        query.addBindValue(idModem);
        query.exec();
        if (query.next()) {
            const QSqlRecord row = query.record();
            query.finish();
            TModemInfo* line = modems_.FindOrAddBoardLine(
                row.value(QStringLiteral("DeviceName")).toString().trimmed());
            line->LoadLineConfig(row, [this](const QString& key) { return dm_.GetSetting(key); });
            OpenLine(line);
        }
    }
}

void ReceivingLines::DisconnectLine(TModemInfo& line)
{
    if (!line.Port)
        return;
    line.Port->close();
    stopLine(line);
    PostStringPacket(GetMsg(1025) + QLatin1Char(' ') + line.ModemName);
}

// A closed line sends nothing and is not supervised until it is opened again: it is shown as
// a closed port, not as a modem without network.
void ReceivingLines::stopLine(TModemInfo& line)
{
    line.Active = false;
    line.Commands.clear();
    line.CommandIndex = -1;
    line.SendCountdown = 0;
    line.LastSendTime = -1;
    line.Gsm.clearRxText();
}

void ReceivingLines::PostLineState(int index, int state)
{
    QMetaObject::invokeMethod(
        this, [this, index, state] { ReportLineState(index, state); }, Qt::QueuedConnection);
}

void ReceivingLines::ReportLineState(int index, int state)
{
    TModemInfo* line = modems_.at(index);
    if (!line)
        return;
    line->LineState = state;
    QString text = GetMsg(1003) + QLatin1Char(' ') + line->ModemName + stateText(state);
    if (state == line->ShownState)
        return;
    eventLog_.LogEvent(text, line->IdModem, line->ModemName);
    emit lineStateChanged(index);
    // Shown in the window's live list, never as a box: a board that comes and goes at night
    // must not leave a pile of boxes in front of the next call.
    line->ShownState = state;
    lineStates_.report(index, text, state, Clock::localNow());
}

void ReceivingLines::InputTick()
{
    // The event rows of the tick go with its calls' commits.
    const EventLog::RowHold hold(eventLog_);
    for (const auto& line : modems_) {
        if (!line->isBoardLine() && line->commandPending()) {
            if (!line->Port || !line->Port->isOpen()) {
                // Closed between two commands: say so once and drop the queue.
                eventLog_.LogEvent(
                    QStringLiteral("Port closed [") + line->ModemName + QStringLiteral("]: ") +
                        line->Commands[line->CommandIndex].Command + QStringLiteral(" not sent"),
                    line->IdModem, line->ModemName);
                stopLine(*line);
                continue;
            }
            line->SendCountdown -= inputInterval;
            if (line->SendCountdown <= 0)
                line->SendNextCommand();
        }
    }
    if (const qint64 now = nowMs(); boardsOpened_ && now - lastBoardWatch_ >= BoardWatchMs) {
        lastBoardWatch_ = now;
        WatchBoards();
    }
    bool anyRead = true;
    for (int pass = 0; anyRead && pass < maxPassesPerTick; ++pass) {
        anyRead = false;
        for (int i = 0; i < modems_.count(); ++i) {
            TModemInfo& line = *modems_.at(i);
            if (line.isBoardLine() && line.Usb) {
                readBoard(line, anyRead);
                takeBoardLines(line);
            }
        }
        // The calls of this pass, from every board, in one commit; what arrives while it syncs
        // is read by the next pass and committed together again. A tick that reads a long
        // burst does not keep its first calls waiting until the end.
        if (registration_.hasWaiting())
            registration_.CommitWaiting();
    }
}

void ReceivingLines::readBoard(TModemInfo& line, bool& anyRead)
{
    // What is waiting now; InputTick's passes come back for more, a bounded number of times.
    const int waiting = line.Usb->queueStatus();
    if (waiting == 0)
        return;
    for (int n = 0; n < std::max(waiting, 1); ++n) {
        char byte = 0;
        if (waiting < 0 || !line.Usb->readByte(&byte)) {
            boardLost(line);
            return;
        }
        anyRead = true;
        BoardByteReceived(line, byte);
        if (!line.Usb)
            return;
    }
}

// A board that fails to read has left the bus (a cable knocked out, a hub reset): its device
// is closed, and WatchBoards opens it again when it is listed again.
void ReceivingLines::boardLost(TModemInfo& line)
{
    line.UsbLinkOk = false;
    line.closeUsbBoard();
    line.Commands.clear();
    line.CommandIndex = -1;
    line.LastSendTime = -1;
    line.CallBackPending = false;
    eventLog_.LogEvent(QStringLiteral("Board lost [%1]: %2").arg(line.ModemName, line.DeviceName),
                       line.IdModem, line.ModemName);
    PostLineState(line.Index, 1);
}

void ReceivingLines::WatchBoards()
{
    watchingBoards_ = true;
    int status = FTStatus::Ok;
    const int count = GetFTDeviceCount(&status);
    QStringList listed;
    for (int i = 0; status == FTStatus::Ok && i < count; ++i) {
        if (GetFTDeviceDescription(i, &status) == QLatin1String("Halvox"))
            listed << GetFTDeviceSerialNo(i, &status);
    }
    watchingBoards_ = false;
    if (status != FTStatus::Ok)
        return;
    watchListingFailed_ = false;
    for (const auto& linePointer : modems_) {
        TModemInfo& line = *linePointer;
        // Only boards configured in a row of this computer; a dismissed new board waits for the
        // next start, as before.
        if (!line.isBoardLine() || line.Usb || line.IdModem <= 0 ||
            !listed.contains(line.DeviceName, Qt::CaseInsensitive))
            continue;
        if (!PrepareLine(line))
            continue;
        eventLog_.LogEvent(
            QStringLiteral("Board back [%1]: %2").arg(line.ModemName, line.DeviceName),
            line.IdModem, line.ModemName);
        line.SendNextCommand();
    }
    // A board no line knows is offered as at start; the offer opens a dialog, so not in the
    // middle of the input timer's work.
    const bool unknown = std::any_of(listed.begin(), listed.end(), [this](const QString& serial) {
        return !serial.isEmpty() && !modems_.FindLineByDevice(serial);
    });
    if (unknown)
        QMetaObject::invokeMethod(this, &ReceivingLines::DetectNewBoards, Qt::QueuedConnection);
}

void ReceivingLines::BoardByteReceived(TModemInfo& line, char byte)
{
    BoardLineAssembler assembler(line.UsbRxBuffer);
    if (const qsizetype dropped = assembler.append(byte); dropped > 0)
        PostStringPacket(QStringLiteral("  Receive [%1]: %2 bytes without a line end dropped")
                             .arg(line.ModemName)
                             .arg(dropped));
    line.UsbRxCount = assembler.rxCount();
    line.UsbLinkOk = true;
    line.LastSendTime = -1;
    // Each line is handled as soon as it is complete: a burst larger than the buffer must not
    // push calls out of it.
    if (assembler.lineComplete())
        takeBoardLines(line);
}

void ReceivingLines::takeBoardLines(TModemInfo& line)
{
    BoardLineAssembler assembler(line.UsbRxBuffer);
    while (const std::optional<QByteArray> bytes = assembler.takeLine()) {
        line.LastAliveTime = nowMs();
        line.UsbRxCount = assembler.rxCount();
        HandleBoardLine(line, QString::fromLatin1(*bytes));
    }
}

void ReceivingLines::HandleBoardLine(TModemInfo& line, const QString& text)
{
    PostStringPacket(QStringLiteral("  Receive [") + line.ModemName + QStringLiteral("]: ") + text);
    if (text.startsWith(QLatin1String("ID"), Qt::CaseInsensitive)) {
        line.LastId = text.mid(2).trimmed();
        // Committed with the other calls of this tick; the board is told nothing about it.
        registration_.QueueCall(line.LastClip, line.LastId, line.IdModem, line.TypeCall,
                                line.ModemName);
        line.LastClip.clear();
        line.LastId.clear();
    }
    if (text.startsWith(QLatin1String("CLIP"), Qt::CaseInsensitive))
        line.LastClip = text.mid(4).trimmed();

    const QString received = text + QStringLiteral("\r\n");
    const bool pending = line.commandPending();
    const bool answered =
        pending && endsWithAnswer(received, line.Commands[line.CommandIndex].Answer);
    if (line.BoardMode == -1 && text.size() == 3 && (!pending || answered) && text[0].isDigit()) {
        line.BoardMode = text[0].digitValue();
        emit boardModeReported();
    }
    if (pending && !answered)
        return;
    line.Active = true;
    MarkLineAlive(line);
    if (!pending)
        return;
    ++line.CommandIndex;
    if (line.commandPending()) {
        line.SendNextCommand();
        return;
    }
    line.Commands.clear();
    line.CommandIndex = -1;
    if (line.CallBackPending) {
        line.CallBackPending = false;
        emit callBackCompleted();
    }
}

bool ReceivingLines::QueueCallBack(const QString& deviceName,
                                   const QList<CallBackCommand>& commands)
{
    TModemInfo* line = modems_.FindLineByDevice(deviceName);
    if (!line)
        return false;
    for (const CallBackCommand& command : commands)
        line->appendCommand(command);
    line->CallBackPending = true;
    if (line->CommandIndex < 0) {
        line->CommandIndex = 0;
        line->SendNextCommand();
    }
    return true;
}

bool ReceivingLines::boardsSayNight() const
{
    for (const auto& line : modems_) {
        if (line->Active && line->BoardMode == 1)
            return false;
    }
    return true;
}

void ReceivingLines::QueryTick()
{
    const qint64 now = nowMs();
    for (const auto& linePointer : modems_) {
        TModemInfo& line = *linePointer;
        if (line.Port) {
            line.SmsCountdown -= supervisionInterval;
            if (!line.Port->isOpen() || line.SmsCountdown > 0)
                continue;
            if (line.LineState == 1) {
                line.Commands = GsmCommands::initialisation();
                line.LastAliveTime = now;
                line.CommandIndex = 0;
            } else {
                for (const LineCommand& command : GsmCommands::periodicQuery())
                    line.appendCommand(command);
            }
            line.Gsm.clearRxText();
            if (line.CommandIndex < 0) {
                line.CommandIndex = 0;
                line.SendCountdown = 300;
            }
            line.SmsCountdown = line.IntervalSms;
        } else if (line.isBoardLine() && line.Active && line.IdModem > 0 &&
                   now - keepAliveAfterMs > line.LastAliveTime) {
            line.appendCommand({QStringLiteral("AT"), QStringLiteral("\r\n")});
            if (line.CommandIndex < 0) {
                if (line.LineState == 1)
                    line.OpenUsbBoard();
                line.CommandIndex = 0;
                if (!line.SendNextCommand())
                    line.CommandIndex = -1;
            }
        }
    }
}

void ReceivingLines::SupervisionTick()
{
    const qint64 now = nowMs();
    for (const auto& linePointer : modems_) {
        TModemInfo& line = *linePointer;
        // A new board's line without a row (its dialog still to come, or cancelled) is nobody's.
        if (!line.Active || (line.isBoardLine() && line.IdModem <= 0))
            continue;
        if (!line.isBoardLine()) {
            if (line.ReopenAtMs >= 0) {
                if (now >= line.ReopenAtMs)
                    reopenSilentModem(line, now);
            } else if (line.LastSendTime > 0 && now - line.LastSendTime > answerTimeoutMs) {
                closeSilentModem(line, now);
            } else if (line.LineState == 1 && line.ReopenPauseMs == 0) {
                line.Commands.clear();
                line.CommandIndex = -1;
                line.SendCountdown = 0;
                PostLineState(line.Index, 1);
            } else if (now - line.LastAliveTime > noNetworkWindowMs(line)) {
                line.Gsm.clearRxText();
                PostLineState(line.Index, 2);
            }
        } else if (now - line.LastAliveTime > boardSilentMs) {
            line.Gsm.clearRxText();
            line.CommandIndex = -1;
            line.Commands.clear();
            PostLineState(line.Index, 1);
        }
    }
}

// Some USB modems stop answering now and then; only closing the port, which resets them, brings
// them back. The queue is dropped, so that nothing is sent to the closed port, and the line stays
// active: the supervision opens it again after the pause.
void ReceivingLines::closeSilentModem(TModemInfo& line, qint64 now)
{
    line.Commands.clear();
    line.CommandIndex = -1;
    line.SendCountdown = 0;
    line.LastSendTime = -1;
    line.Gsm.clearRxText();
    if (line.Port)
        line.Port->close();
    line.ReopenPauseMs = line.ReopenPauseMs == 0
                             ? firstReopenPauseMs
                             : std::min(2 * line.ReopenPauseMs, longestReopenPauseMs);
    line.ReopenAtMs = now + line.ReopenPauseMs;
    eventLog_.LogEvent(QStringLiteral("No answer [%1]: port closed, opened again in %2 s")
                           .arg(line.ModemName)
                           .arg(line.ReopenPauseMs / 1000),
                       line.IdModem, line.ModemName);
    PostLineState(line.Index, 1);
}

// A new opening runs the whole initialisation, the storage choice too: a modem that restarted
// has forgotten it. Unanswered, the supervision closes the port again with a longer pause.
void ReceivingLines::reopenSilentModem(TModemInfo& line, qint64 now)
{
    line.ReopenAtMs = -1;
    eventLog_.LogEvent(QStringLiteral("Opening again [%1]").arg(line.ModemName), line.IdModem,
                       line.ModemName);
    if (prepareLine(line, false)) {
        line.Active = true;
        line.SendNextCommand();
        return;
    }
    line.Active = true;
    line.ReopenPauseMs = std::min(2 * line.ReopenPauseMs, longestReopenPauseMs);
    line.ReopenAtMs = now + line.ReopenPauseMs;
}

void ReceivingLines::ComDataReceived(TModemInfo& line, const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    if (line.ReopenPauseMs > 0) {
        line.ReopenPauseMs = 0;
        eventLog_.LogEvent(line.ModemName + QStringLiteral(": modem answers again"), line.IdModem,
                           line.ModemName);
        MarkLineAlive(line);
    }
    // Only a command that went out can be answered: what came before it belongs to no command.
    const bool sent = line.awaitingAnswer();
    const std::optional<GsmCommand> current =
        sent ? std::optional<GsmCommand>(line.Commands[line.CommandIndex]) : std::nullopt;
    GsmReaction reaction = line.Gsm.receive(chunk, current);
    PostStringPacket(reaction.receiveEvent);
    if (reaction.ringing)
        emit beepRequested();
    if (reaction.alive)
        MarkLineAlive(line);
    if (reaction.ringing || reaction.caller)
        ringingSeen(line, reaction);
    if (reaction.answered && current && !reaction.refusal &&
        current->Command == GsmCommands::periodicQuery().last().Command &&
        reaction.messages.size() < GsmSmsListing::MaxMessages) {
        QStringList listed;
        for (const GsmSms& sms : std::as_const(reaction.messages))
            listed << sms.index;
        forgetSms(line, line.CommittedSms.keepListed(listed));
    }
    if (!reaction.messages.isEmpty()) {
        // Parts waiting for the rest of their message, and messages whose record is neither
        // committed nor journaled, stay on the SIM.
        QStringList kept;
        reaction.messages = line.SmsParts.assemble(reaction.messages, nowMs(), kept);
        kept += registerSmsListing(line, reaction.messages);
        reaction.commandsToAppend.removeIf([&kept](const GsmCommand& command) {
            for (const QString& index : kept) {
                if (command == GsmCommands::deleteSms(index))
                    return true;
            }
            return false;
        });
    }
    if (reaction.answered && current)
        commandEnded(line, *current, reaction.refusal, reaction.simFull);
    if (reaction.simFull)
        setSimFull(line, *reaction.simFull);
    if (reaction.applyTo(line.Commands, line.CommandIndex, sent))
        line.SendCountdown = reaction.hangUp ? 0 : 300;
    line.LastSendTime = -1;
}

// One ringing episode is one call: its first CLIP registers it and hangs up ahead of the queue.
// The episode lasts until the line has been quiet for the ringing gap, also after the hang-up
// was answered "OK": some modems answer "ATH" without rejecting the call, which goes on ringing
// at its cadence; those rings get "AT+CHUP" once, and no further call. Rings before the hang-up
// is confirmed only hang up again when no hang-up is waiting in the queue.
void ReceivingLines::ringingSeen(TModemInfo& line, GsmReaction& reaction)
{
    const qint64 now = nowMs();
    const bool sameEpisode = line.RingingEpisode && now - line.LastRingTime <= ringingEpisodeGapMs;
    line.LastRingTime = now;
    if (sameEpisode) {
        const qsizetype from = std::max(line.CommandIndex, 0);
        const bool hangUpWaiting = line.Commands.indexOf(GsmCommands::hangUp(), from) >= 0 ||
                                   line.Commands.indexOf(GsmCommands::rejectCall(), from) >= 0;
        reaction.hangUp = false;
        if (line.HangUpConfirmed && !line.CallRejectSent && !hangUpWaiting) {
            line.CallRejectSent = true;
            reaction.hangUp = true;
            reaction.hangUpCommand = GsmCommands::rejectCall();
        } else if (reaction.caller && !line.HangUpConfirmed && !hangUpWaiting) {
            reaction.hangUp = true;
        }
        return;
    }
    if (!reaction.caller)
        return;
    line.RingingEpisode = true;
    line.HangUpConfirmed = false;
    line.CallRejectSent = false;
    // A withheld number names no lift.
    if (!reaction.caller->isEmpty())
        writeRingingCall(line, *reaction.caller);
}

// A full SIM takes no more SMS: the lifts' error reports wait at the service centre. Listing
// and deleting go on as usual; the first confirmed deletion makes room again.
void ReceivingLines::setSimFull(TModemInfo& line, bool full)
{
    if (line.SimFull == full)
        return;
    line.SimFull = full;
    eventLog_.LogEvent(
        (full ? QStringLiteral("SIM full [%1]") : QStringLiteral("SIM has room [%1]"))
            .arg(line.ModemName),
        line.IdModem, line.ModemName);
    emit lineStateChanged(line.Index);
}

void ReceivingLines::commandEnded(TModemInfo& line, const GsmCommand& command,
                                  const std::optional<QString>& refusal,
                                  std::optional<bool>& simFull)
{
    const QString deletion = GsmCommands::deleteSms({}).Command;
    if (refusal) {
        // The line goes on with its next command; a message left on the SIM is recognised when
        // it is listed again.
        eventLog_.LogEvent(QStringLiteral("Refused by [") + line.ModemName + QStringLiteral("]: ") +
                               command.Command + QStringLiteral(" -> ") + *refusal,
                           line.IdModem, line.ModemName);
    } else if (command.Command.startsWith(deletion)) {
        const QString index = command.Command.mid(deletion.size());
        line.CommittedSms.deleted(index);
        forgetSms(line, {index});
        if (!simFull)
            simFull = false;
    } else if (command == GsmCommands::hangUp()) {
        line.HangUpConfirmed = true;
    }
}

void ReceivingLines::writeRingingCall(TModemInfo& line, const QString& number)
{
    try {
        registration_.RegisterRingingCall(number, line.IdModem, line.ModemName);
    } catch (const std::exception& error) {
        eventLog_.LogEvent(GetMsg(1031) + number + QStringLiteral(" (") +
                               QString::fromUtf8(error.what()) + QLatin1Char(')'),
                           line.IdModem, line.ModemName);
    }
}

QStringList ReceivingLines::registerSmsListing(TModemInfo& line, const QList<GsmSms>& messages)
{
    QMutexLocker locker(&registration_.CallLock);
    const EventLog::RowHold hold(eventLog_);
    QStringList kept;
    QHash<QString, GsmSms> queued; // by registration id
    for (const GsmSms& sms : messages) {
        // Registered before, but its deletion was refused or never sent: only delete it.
        if (line.CommittedSms.contains(sms))
            continue;
        if (!sms.readable) {
            // Kept as it was listed, with a note, and alarmed like any error message; deleted
            // only once that record is safe, as any other message.
            eventLog_.LogEvent(sms.badSmsEvent(), line.IdModem, line.ModemName);
            queued.insert(registration_.QueueUnreadableSms(sms.raw, line.IdModem, line.TypeCall,
                                                           line.ModemName),
                          sms);
            continue;
        }
        queued.insert(registration_.QueueSms(sms.sender, line.IdModem, line.TypeCall, sms.text,
                                             sms.time, line.ModemName),
                      sms);
    }
    // The whole listing in one commit; only what is committed or journaled leaves the SIM.
    for (const RegisteredRecord& record : registration_.CommitWaiting()) {
        const auto sms = queued.constFind(record.entryId);
        if (sms == queued.constEnd())
            continue;
        using Outcome = RegisteredRecord::Outcome;
        if (record.outcome == Outcome::Failed)
            eventLog_.LogEvent(sms->badSmsEvent(), line.IdModem, line.ModemName);
        if (record.outcome == Outcome::Lost || record.outcome == Outcome::Failed)
            kept << sms->indexes;
        else
            rememberSms(line, *sms);
    }
    return kept;
}

// The memory of registered SMS outlives a restart in the database. A write that fails leaves
// the message remembered here, as before: it is only at risk if the program also restarts.
void ReceivingLines::rememberSms(TModemInfo& line, const GsmSms& sms)
{
    for (const GsmCommittedSms::Entry& entry : line.CommittedSms.remember(sms)) {
        try {
            dm_.ExecuteSql(
                QStringLiteral("INSERT INTO SmsRegistered (IdModem, SimIndex, SmsKey, "
                               "ComputerName) VALUES (?, ?, ?, ?)"),
                {line.IdModem, entry.first, entry.second, LiftGlobal::LocalComputerName});
        } catch (const std::exception& error) {
            eventLog_.LogEvent(QStringLiteral("SMS memory [%1]: %2")
                                   .arg(line.ModemName, QString::fromUtf8(error.what())),
                               line.IdModem, line.ModemName);
        }
    }
}

void ReceivingLines::forgetSms(TModemInfo& line, const QStringList& indexes)
{
    for (const QString& index : indexes) {
        try {
            dm_.ExecuteSql(
                QStringLiteral("DELETE FROM SmsRegistered WHERE IdModem = ? AND SimIndex = ?"),
                {line.IdModem, index});
        } catch (const std::exception&) {
            // Left behind, the row is forgotten after the next listing without that place.
        }
    }
}

void ReceivingLines::restoreSmsMemory(TModemInfo& line)
{
    QList<GsmCommittedSms::Entry> entries;
    QSqlQuery query(dm_.ADOConnMain());
    query.prepare(QStringLiteral("SELECT SimIndex, SmsKey FROM SmsRegistered WHERE IdModem = ?"));
    query.addBindValue(line.IdModem);
    if (!query.exec())
        return;
    while (query.next())
        entries.append({query.value(0).toString(), query.value(1).toString()});
    line.CommittedSms.restore(entries);
}
