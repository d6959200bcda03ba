#pragma once

#include <QString>

class QTextStream;

// "Parvel --check-hex FILE": the blocks a firmware file would give, without any board.
// Prints one line per block and "blocks: N" to out and returns 0; for a file the firmware
// window would refuse, prints "Error file: FILE: what is wrong" to error and returns 1.
int CheckHexFile(const QString& path, QTextStream& out, QTextStream& error);
