/*
 * Reads the supervision's three per-computer settings through TDmMain, each kept to its own range
 * with the header's default as fallback, and seeds those defaults where nothing is stored yet.
 */
#include "SupervisionSettings.h"

#include "TDmMain.h"

#include <QString>

namespace SupervisionSettings {
namespace {

const QString silentHoursName = QStringLiteral("SILENTHOURS");
const QString escalateMinutesName = QStringLiteral("ESCALATEMINUTES");
const QString takenMinutesName = QStringLiteral("TAKENMINUTES");

int number(TDmMain& dm, const QString& name, int minimum, int maximum, int fallback)
{
    bool ok = false;
    const int value = dm.GetSetting(name).trimmed().toInt(&ok);
    return ok && value >= minimum && value <= maximum ? value : fallback;
}

} // namespace

int silentHours(TDmMain& dm)
{
    // Up to a year, as the silent-lifts report allows.
    return number(dm, silentHoursName, 1, 8760, defaultSilentHours);
}

int escalateMinutes(TDmMain& dm)
{
    return number(dm, escalateMinutesName, 0, 24 * 60, defaultEscalateMinutes);
}

int takenMinutes(TDmMain& dm)
{
    return number(dm, takenMinutesName, 0, 24 * 60, defaultTakenMinutes);
}

void StoreDefaults(TDmMain& dm)
{
    // Only an empty value is replaced, so a stored but unreadable value stays and keeps reading as
    // the default.
    if (dm.GetSetting(silentHoursName).isEmpty())
        dm.SetSetting(silentHoursName, QString::number(defaultSilentHours));
    if (dm.GetSetting(escalateMinutesName).isEmpty())
        dm.SetSetting(escalateMinutesName, QString::number(defaultEscalateMinutes));
    if (dm.GetSetting(takenMinutesName).isEmpty())
        dm.SetSetting(takenMinutesName, QString::number(defaultTakenMinutes));
}

} // namespace SupervisionSettings
