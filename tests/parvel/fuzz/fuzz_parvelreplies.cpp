// libFuzzer entry: any bytes from a board, cut into any chunks, must leave the reply framing,
// the terminal's lines and the hexadecimal helpers within their bounds (RunParvelFuzzInput);
// a broken check aborts so that the input is kept.
#include "fixture_ParvelFuzzHarness.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString failure =
        RunParvelFuzzInput(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "Parvel check failed: %s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
