#pragma once

#include <QByteArray>
#include <QString>

// Feeds one input through a GSM line (dialogue and queue) in chunks whose sizes, and the periodic
// queries between them, come from the input's first eight bytes; checks after every chunk what
// must hold for any input. Returns what broke, or an empty text. Used by the fuzz target and by
// the replay of its corpus.
QString RunGsmFuzzInput(const QByteArray& input);
