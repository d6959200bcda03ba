/*
 * Loads a line's settings from a database row, opens its USB board, and sends its queued commands
 * one at a time. Commands and CommandIndex form the queue: appendCommand adds to it,
 * SendNextCommand writes the current entry over the serial port or the USB board, and advanceQueue
 * moves past an entry whose answer has been handled. A command that expects an answer stays
 * current after sending, while one without an answer is skipped right away.
 */
#include "TModemInfo.h"

#include "Clock.h"
#include "FT232.h"
#include "StringPacket.h"

#include <QSerialPort>
#include <QThread>

TModemInfo::TModemInfo() : Options(DefaultLineOptions()) {}

TModemInfo::~TModemInfo() = default;

bool TModemInfo::hasOpenDevice() const
{
    return (Port && Port->isOpen()) || Usb != nullptr;
}

void TModemInfo::LoadLineConfig(const QSqlRecord& row,
                                const std::function<QString(const QString&)>& getSetting)
{
    ComPort = row.value(QStringLiteral("ComPort")).toInt();
    ModemName = row.value(QStringLiteral("ModemName")).toString();
    Baud = row.value(QStringLiteral("Baud")).toInt();
    DataBits = row.value(QStringLiteral("DataBits")).toInt();
    StopBits = row.value(QStringLiteral("StopBits")).toInt();
    Parity = row.value(QStringLiteral("Parity")).toInt();
    IdModem = row.value(QStringLiteral("IdModem")).toInt();
    DeviceName = row.value(QStringLiteral("DeviceName")).toString().trimmed();
    TypeCall = row.value(QStringLiteral("TypeCall")).toInt();
    LengthRinging = row.value(QStringLiteral("LengthRinging")).toInt();
    Pin = row.value(QStringLiteral("Pin")).toString();
    IntervalSms = row.value(QStringLiteral("IntervalSms")).toInt();
    DeviceIndex = IdModem;
    Gsm.setModemName(ModemName);
    Gsm.setPin(Pin);
    for (LineOption& option : Options) {
        // An option is enabled only when a getSetting callback exists and returns TRUE in any
        // letter case for the key DeviceName|Command, for example "Board1|AT@MOD?".
        option.Enabled =
            getSetting && getSetting(DeviceName + QLatin1Char('|') + option.Command)
                                  .compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    }
}

void TModemInfo::closeUsbBoard()
{
    Usb.reset();
}

bool TModemInfo::OpenUsbBoard()
{
    // The previous board is released first, so a failed open leaves Usb empty.
    closeUsbBoard();
    try {
        auto board = std::make_unique<TFT232>(DeviceName);
        QThread::msleep(10);
        board->setBitMode(0, 0);
        board->dtr(false);
        board->rts(false);
        board->setBaudRate(Baud);
        Usb = std::move(board);
        // The sign of DeviceIndex records the outcome: after a failed open, 7 becomes -7, and a
        // later success turns it back to 7.
        DeviceIndex = std::abs(DeviceIndex);
        UsbLinkOk = true;
        return true;
    } catch (const TFT232Exception&) {
        DeviceIndex = -std::abs(DeviceIndex);
        return false;
    }
}

bool TModemInfo::SendNextCommand()
{
    if (!commandPending())
        return false;
    // Nothing to announce on a port that is closed.
    if (Port && !Port->isOpen())
        return false;
    const QString command = Commands[CommandIndex].Command;
    if (command == QLatin1String("AT@MOD?"))
        BoardMode = -1;
    PostStringPacket(QStringLiteral("Send to [%1]: (%2/%3) %4")
                         .arg(ModemName)
                         .arg(CommandIndex)
                         .arg(Commands.size() - 1)
                         .arg(command));
    const QByteArray bytes = command.toLatin1() + "\r\n";
    if (Port) {
        // A partial write counts as failure, and Gsm.commandSent is only called after the full
        // write.
        if (!Port->isOpen() || Port->write(bytes) != bytes.size())
            return false;
        Gsm.commandSent();
    } else if (Usb) {
        for (const char byte : bytes) {
            // Sending stops at the first byte the board refuses, so the rest of the command is not
            // sent.
            if (!Usb->writeByte(byte))
                return false;
        }
    } else {
        return false;
    }
    // When there is no answer to wait for, the index moves on, and the countdown of 300 paces the
    // next send.
    if (!Commands[CommandIndex].Answer.isEmpty()) {
        SendCountdown = AwaitingAnswer;
    } else {
        SendCountdown = 300;
        ++CommandIndex;
    }
    LastSendTime = Clock::elapsedMs();
    return true;
}

void TModemInfo::appendCommand(const LineCommand& command)
{
    // A fully sent queue is dropped before appending, so old commands are never sent again.
    if (CommandIndex >= Commands.size()) {
        Commands.clear();
        CommandIndex = -1;
    }
    Commands.append(command);
}

void TModemInfo::advanceQueue()
{
    ++CommandIndex;
    if (CommandIndex >= Commands.size()) {
        Commands.clear();
        CommandIndex = -1;
    }
}
