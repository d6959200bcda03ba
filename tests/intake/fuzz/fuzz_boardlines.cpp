// libFuzzer entry: any bytes from a board must leave its line within its bounds and give exactly
// the records of its ID lines (see RunBoardLineFuzzInput); a broken check aborts so the input is
// kept.
#include "fixture_BoardLineFuzzHarness.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The database driver is a plugin, which needs the application object.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString failure =
        RunBoardLineFuzzInput(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "board line check failed: %s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
