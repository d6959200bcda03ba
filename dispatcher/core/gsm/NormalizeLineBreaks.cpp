/*
 * Collapses runs of CR and LF into single CRs, carrying the at-line-start state across appended
 * chunks.
 */
#include "NormalizeLineBreaks.h"

namespace {
bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}
} // namespace

QString NormalizeLineBreaks(QStringView text)
{
    QString result;
    AppendNormalized(result, text);
    return result;
}

void AppendNormalized(QString& normalized, QStringView text)
{
    // A text that ends in CR is already at a line start, so "a\r" followed by "\nb" gives "a\rb".
    bool atStart = normalized.isEmpty() || normalized.back() == u'\r';
    normalized.reserve(normalized.size() + text.size());
    for (const QChar c : text) {
        if (!isLineBreak(c)) {
            normalized.append(c);
            atStart = false;
        } else if (!atStart) {
            normalized.append(u'\r');
            atStart = true;
        }
    }
}
