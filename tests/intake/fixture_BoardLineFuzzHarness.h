#pragma once

#include <QByteArray>
#include <QString>

// Feeds one input through the dispatcher's handling of a board's bytes, byte by byte as the
// input timer reads them (ReceivingLines::BoardByteReceived), into a real database: the first
// byte chooses the line's call type (bit 0: emergency or service), the rest is what the board
// sends. Checks the receive buffer's bound after every byte and, at the end, that every line
// the board completed was handled once, in order, and that every ID line wrote exactly its
// record. Returns what broke, or an empty text. Needs a QCoreApplication. Used by the fuzz
// target and by the replay of its corpus.
QString RunBoardLineFuzzInput(const QByteArray& input);
