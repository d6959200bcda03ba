#pragma once

#include <QByteArray>

// Equal bytes, compared in a time that does not depend on where they differ: what a forged code
// or a guessed password learns from the time taken is only whether the sizes match.
bool EqualInConstantTime(const QByteArray& a, const QByteArray& b);
