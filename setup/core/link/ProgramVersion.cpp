/*
 * Turns the dotted version compiled into the program into the caption's fixed form, padding each
 * part after the first to two digits.
 */
#include "ProgramVersion.h"

#include <QStringList>

namespace ProgramVersion {

QString format(const QString& dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    // A trailing dot, as in "1.", leaves an empty part that fails toUInt, so the whole text is
    // refused.
    if (dotted.isEmpty() || parts.size() > 4)
        return {};
    int numbers[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        if (!ok || value > 0xffff)
            return {};
        numbers[i] = int(value);
    }
    return QString::asprintf("%d.%02d.%02d.%02d", numbers[0], numbers[1], numbers[2], numbers[3]);
}

QString GetVersion()
{
#ifdef MOVEXA_VERSION
    return format(QStringLiteral(MOVEXA_VERSION));
#else
    return {};
#endif
}

QString caption()
{
    return QStringLiteral("Parvel  - V ") + GetVersion();
}

} // namespace ProgramVersion
