#pragma once

// For benchmarks and tests only: makes every disk sync of SQLite take longer by a chosen delay,
// so that the figures of a slow disk (an office PC, a virtual machine, network storage) can be
// seen on a fast one. It wraps the default file system layer of SQLite and becomes the default
// for connections opened afterwards; every other operation goes through unchanged.
namespace SlowSyncVfs {

// Installs the wrapper once; later calls change the delay. 0 turns the delay off.
void install(int delayMs);

// Syncs that went through the wrapper since it was installed.
long syncCount();

} // namespace SlowSyncVfs
