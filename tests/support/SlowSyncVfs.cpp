#include "SlowSyncVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace SlowSyncVfs {
namespace {

std::atomic<int> delay{0};
std::atomic<long> syncs{0};
sqlite3_vfs* base = nullptr;
sqlite3_vfs wrapper;

// The file objects of the default layer keep their own methods; each table of methods gets a
// copy whose xSync waits first and then calls the original.
std::mutex methodsLock;
std::unordered_map<const sqlite3_io_methods*, sqlite3_io_methods*> slowMethods;
std::unordered_map<const sqlite3_io_methods*, const sqlite3_io_methods*> originalOf;

int slowSync(sqlite3_file* file, int flags)
{
    const sqlite3_io_methods* original = nullptr;
    {
        const std::lock_guard<std::mutex> guard(methodsLock);
        original = originalOf.at(file->pMethods);
    }
    ++syncs;
    if (const int ms = delay.load(); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return original->xSync(file, flags);
}

int slowOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const int result = base->xOpen(base, name, file, flags, outFlags);
    if (result != SQLITE_OK || !file->pMethods)
        return result;
    const std::lock_guard<std::mutex> guard(methodsLock);
    sqlite3_io_methods*& methods = slowMethods[file->pMethods];
    if (!methods) {
        methods = new sqlite3_io_methods(*file->pMethods);
        methods->xSync = slowSync;
        originalOf[methods] = file->pMethods;
    }
    file->pMethods = methods;
    return result;
}

} // namespace

void install(int delayMs)
{
    delay = delayMs;
    if (base)
        return;
    base = sqlite3_vfs_find(nullptr);
    std::memcpy(&wrapper, base, sizeof wrapper);
    wrapper.zName = "movexa-slow-sync";
    wrapper.pNext = nullptr;
    wrapper.xOpen = slowOpen;
    sqlite3_vfs_register(&wrapper, 1);
}

long syncCount()
{
    return syncs.load();
}

} // namespace SlowSyncVfs
