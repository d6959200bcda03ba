#pragma once

#include <QByteArray>
#include <QString>

// One fuzz input through the reply framing, the terminal's line handling and the hexadecimal
// helpers: the first byte cuts the rest into chunks as ticks would receive them. Returns an
// empty text when every check held, else what broke.
QString RunParvelFuzzInput(const QByteArray& input);
