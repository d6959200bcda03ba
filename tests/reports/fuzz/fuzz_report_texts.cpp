/*
 * libFuzzer entry point: each input goes through CheckReportTexts, and a failed check aborts.
 */
#include "fixture_text_check.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!CheckReportTexts(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        std::abort();
    return 0;
}
