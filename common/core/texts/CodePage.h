#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit texts of earlier versions were Windows code page 1250 (Central European).
namespace CodePage {

// Characters without a place in the code page become '?'.
QByteArray toCp1250(const QString& text);
QString fromCp1250(const QByteArray& bytes);

} // namespace CodePage
