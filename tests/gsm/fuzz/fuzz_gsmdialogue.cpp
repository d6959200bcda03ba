// libFuzzer entry: any bytes, cut into any chunks, must leave the GSM dialogue within its bounds
// and consistent (see RunGsmFuzzInput); a broken check aborts so the input is kept.
#include "fixture_GsmFuzzHarness.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString failure =
        RunGsmFuzzInput(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "GSM check failed: %s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
