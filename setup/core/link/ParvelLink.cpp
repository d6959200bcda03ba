#include "ParvelLink.h"

#include "FTDeviceList.h"
#include "FTStatus.h"
#include "ProgramPaths.h"

#include <QDir>
#include <QThread>

namespace {

// Opens a board as the link wants it; the waits let the driver settle after opening and
// after the line set-up (none on a silent re-open).
std::unique_ptr<TFT232> openBoard(const QString& serial, bool wait)
{
    auto device = std::make_unique<TFT232>(serial, TFT232::Texts::SetupTool);
    if (wait)
        QThread::msleep(10);
    device->setBitMode(0, 0);
    device->dtr(false); // set
    device->rts(true);  // cleared
    device->setBaudRate(ParvelLink::BaudRate);
    if (wait)
        QThread::msleep(10);
    return device;
}

} // namespace

ParvelLink::ParvelLink()
{
    for (int slot = 0; slot < SerialSlots; ++slot)
        Serials.append(QString());
    ProgramFolder();
}

ParvelLink::~ParvelLink() = default;

void ParvelLink::FindDevices()
{
    for (QString& serial : Serials)
        serial.clear();
    int status = FTStatus::Ok;
    FtdiCount = GetFTDeviceCount(&status);
    if (status != FTStatus::Ok)
        FtdiCount = 0;
    int next = 0;
    for (int index = 0; index < FtdiCount && next < SerialSlots; ++index) {
        if (GetFTDeviceDescription(index, &status) != BoardDescription || status != FTStatus::Ok)
            continue;
        const QString serial = GetFTDeviceSerialNo(index, &status);
        if (status == FTStatus::Ok && !serial.isEmpty())
            Serials[next++] = serial;
    }
}

int ParvelLink::CountBoards()
{
    BoardCount = 0;
    for (const QString& serial : std::as_const(Serials)) {
        if (serial.startsWith(BoardPrefix))
            ++BoardCount;
    }
    return BoardCount;
}

QString ParvelLink::openFailureText(const QString& serial, OpenFailure failure)
{
    const QString text = QStringLiteral("USB device ") + serial + QStringLiteral(" not connected");
    if (failure == OpenFailure::InUse)
        return text + QStringLiteral(" - it is in use by another program (is Movexa running?) "
                                     "or access to it is denied");
    return text;
}

ParvelLink::OpenFailure ParvelLink::OpenLink(QString* message)
{
    CloseLink();
    const QString serial = chosenSerial();
    try {
        Device = openBoard(serial, true);
    } catch (const TFT232Exception& error) {
        const OpenFailure failure = error.status() == FTStatus::DeviceNotOpened
                                        ? OpenFailure::InUse
                                        : OpenFailure::NotConnected;
        if (message)
            *message = openFailureText(serial, failure);
        return failure;
    }
    m_linkLost = false;
    return OpenFailure::None;
}

void ParvelLink::CloseLink()
{
    Device.reset();
    m_linkLost = false;
}

bool ParvelLink::SendText(const QByteArray& text)
{
    if (text.isEmpty() || !Device)
        return false;
    for (const char byte : text) {
        if (!Device->writeByte(byte))
            return false;
    }
    return true;
}

QByteArray ParvelLink::ReceiveText()
{
    QByteArray received;
    if (!Device)
        return received;
    const int waiting = Device->queueStatus();
    // An empty queue is no failure: bytes that arrive after the query are read next time, not
    // taken for a lost board.
    bool complete = waiting >= 0;
    for (int count = qMin(waiting, MaxReceiveChunk); count > 0; --count) {
        char byte = 0;
        if (!Device->readByte(&byte)) {
            complete = false;
            break;
        }
        received.append(byte);
    }
    if (complete || Device->queueStatus() == 0)
        return received;
    // Bytes that cannot be read, or no status at all: the board went away, try it afresh.
    reopen();
    return received;
}

bool ParvelLink::reopen()
{
    try {
        Device = openBoard(chosenSerial(), false);
    } catch (const TFT232Exception&) {
        m_linkLost = true;
        return false;
    }
    m_linkLost = false;
    return true;
}

void ParvelLink::DrainReceiveQueue()
{
    // a board that never stops talking must not hold the window here
    for (int chunk = 0; chunk < 64 && ReceiveText().size() == MaxReceiveChunk; ++chunk) {
    }
    RxBuffer.clear();
}

void ParvelLink::ProgramFolder()
{
    ExeDir = QDir(ProgramPaths::home()).absolutePath() + QLatin1Char('/');
}

QString ParvelLink::halvIniPath()
{
    ProgramFolder();
    return ExeDir + QStringLiteral("HALV.ini");
}
