#pragma once

#include <QByteArray>

// Runs the interface's text handling over one input: the visible-controls text parsed and each
// line's name and value read as the viewer reads them, then a parameter text built from the
// lines and parsed back. Returns false when a property that must hold does not; the fuzzer
// aborts on it and the regression test fails.
bool CheckReportTexts(const QByteArray& input);
