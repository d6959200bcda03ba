#pragma once

#include <QByteArray>
#include <QString>

// What must hold for any bytes that reach the datagram and request parsers: whatever is
// accepted is within the limits, and an accepted datagram is rebuilt byte for byte. Returns
// the first broken rule, empty when all hold. The fuzzer and the regression test share it.
QString CheckDatagramInvariants(const QByteArray& data);
