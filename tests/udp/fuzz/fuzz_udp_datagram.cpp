#include "fixture_datagram_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Every input is a datagram as it could arrive from the network.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString broken = CheckDatagramInvariants(datagram);
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}
