#pragma once

#include <QByteArray>
#include <QString>

// One request on a connection of its own to a server on the loopback address; the whole answer
// once the server closes (empty when none came). The event loop runs meanwhile, so simulated
// devices of the test go on.
QByteArray httpExchange(quint16 port, const QByteArray& request);

// What Prometheus's own checker (promtool check metrics) says of a text; empty when it has
// nothing to complain about.
QString promtoolComplaints(const QByteArray& text);
