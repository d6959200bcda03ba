#pragma once

#include "HealthSnapshot.h"

#include <QByteArray>

// The health of a dispatcher in the text format that Prometheus and compatible monitoring
// systems read (one sample a line, each family with its HELP and TYPE).
namespace PrometheusText {

QByteArray format(const HealthSnapshot& snapshot);

// A label value with backslash, double quote and line end escaped.
QString labelValue(const QString& text);

} // namespace PrometheusText
