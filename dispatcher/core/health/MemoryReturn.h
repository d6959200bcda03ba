#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// Hands memory the dispatcher has freed back to the system. The C library keeps freed memory
// for reuse, and in a process that runs for months the pieces left between blocks still in use
// add up: in soak runs the resident size grew several times faster than the memory in use.
// Without the GNU C library both do nothing.
class MemoryReturn : public QObject
{
public:
    // At the start of main, before the program's own allocations: large blocks (images drawn,
    // pages of rows read) get pages of their own that go back when the block is freed, rather
    // than space in the heap that stays with the process.
    static void setUpAllocator();
    // What is free now goes back to the system.
    static void returnFreed();

    explicit MemoryReturn(std::chrono::milliseconds interval, QObject* parent = nullptr);
    void start() { timer_.start(); }

private:
    QTimer timer_;
};
