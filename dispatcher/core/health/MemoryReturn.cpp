#include "MemoryReturn.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Blocks from this size on are mapped on their own (the C library's starting value; fixing it
// stops the library from raising it after each large block freed).
constexpr int ownPagesFromBytes = 128 * 1024;
} // namespace

void MemoryReturn::setUpAllocator()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, ownPagesFromBytes);
#endif
}

void MemoryReturn::returnFreed()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

MemoryReturn::MemoryReturn(std::chrono::milliseconds interval, QObject* parent) : QObject(parent)
{
    timer_.setInterval(interval);
    timer_.callOnTimeout(this, &MemoryReturn::returnFreed);
}
