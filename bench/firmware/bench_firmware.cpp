// HexToBlocks on a 64 KiB image (time per block), and a simulated firmware transfer's blocks
// per second beside the ideal pace of the 5 ms timer (one byte a tick and one tick for its
// acknowledgement: 10 blocks per second at best).
// Run: build/bench/firmware/bench_firmware [blocks to transfer, default 100]
#include "FirmwareTransfer.h"
#include "HexToBlocks.h"
#include "ParvelLink.h"
#include "SimBus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int TickMs = 5;

// An Intel HEX text of size bytes in 16-byte records from address 0, and the end record.
QByteArray hexImage(int size)
{
    QByteArray text;
    for (int address = 0; address < size; address += 16) {
        QByteArray record;
        record.append(char(16))
            .append(char(address >> 8))
            .append(char(address & 0xff))
            .append('\0');
        for (int index = 0; index < 16; ++index)
            record.append(char((address + index) * 7));
        int sum = 0;
        for (const char byte : record)
            sum += quint8(byte);
        record.append(char((0x100 - (sum & 0xff)) & 0xff));
        text += ':' + record.toHex().toUpper() + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

void benchConversion()
{
    const QByteArray text = hexImage(64 * 1024);
    const int rounds = 50;
    QElapsedTimer timer;
    timer.start();
    qsizetype blocks = 0;
    for (int round = 0; round < rounds; ++round)
        blocks = FirmwareImage::HexToBlocks(text).size();
    const double perBlockUs = timer.nsecsElapsed() / 1000.0 / rounds / double(blocks);
    std::printf("HexToBlocks, 64 KiB image: %lld blocks, %.3f us per block\n",
                static_cast<long long>(blocks), perBlockUs);
}

void benchTransfer(int blockCount)
{
    SimBus bus;
    bus.simulator().addBoard(QStringLiteral("HLV0001"));
    ParvelLink link;
    link.FindDevices();
    link.SelIndex = 0;
    if (link.OpenLink(nullptr) != ParvelLink::OpenFailure::None) {
        std::printf("cannot open the simulated board\n");
        return;
    }
    const QList<QByteArray> blocks =
        FirmwareImage::HexToBlocks(hexImage(16 + 8 * blockCount)).mid(0, blockCount);
    QTemporaryDir folder;
    FirmwareTransfer transfer(link);
    transfer.start(blocks, folder.filePath(FirmwareLog::FileName));
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.setInterval(TickMs);
    FirmwareTransfer::Ending ending = FirmwareTransfer::Ending::None;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ending = transfer.tick();
        if (ending != FirmwareTransfer::Ending::None)
            QCoreApplication::quit();
    });
    tick.start();
    QCoreApplication::exec();
    const double seconds = timer.elapsed() / 1000.0;
    std::printf("transfer of %d blocks: %s in %.2f s, %.2f blocks/s (ideal pace of the %d ms "
                "timer: %.2f blocks/s)\n",
                blockCount, qPrintable(FirmwareTransfer::labelText(ending)), seconds,
                blockCount / seconds, TickMs, 1000.0 / (TickMs * 2 * FirmwareImage::BlockSize));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    benchConversion();
    benchTransfer(argc > 1 ? QByteArray(argv[1]).toInt() : 100);
    return 0;
}
