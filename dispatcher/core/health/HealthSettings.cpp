/*
 * Builds the settings for unattended running from the data module's stored settings. Each falls
 * back to its component's default when it is missing, unreadable, negative or not a number.
 */
#include "HealthSettings.h"

#include "BackupSchedule.h"
#include "CommittedRegistrations.h"
#include "DiskSpaceCheck.h"
#include "EventFileRotation.h"
#include "ProgramPaths.h"
#include "TDmMain.h"

#include <QDir>

#include <algorithm>

#include <stdexcept>

namespace {

QString setting(TDmMain& dm, const char* key)
{
    try {
        return dm.GetSetting(QString::fromLatin1(key)).trimmed();
    } catch (const std::runtime_error&) {
        return {}; // the database refused: the default serves until the next start
    }
}

qint64 number(TDmMain& dm, const char* key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = setting(dm, key).toLongLong(&ok);
    // Zero is a valid value here (EVENTSMAXSIZE 0 never rotates); only negatives and non-numbers
    // fall back.
    return ok && value >= 0 ? value : fallback;
}

} // namespace

HealthSettings HealthSettings::Read(TDmMain& dm)
{
    HealthSettings s;
    // The variable wins whenever it is set, even when empty, and an empty value then means no
    // endpoint.
    s.metricsAddress = qEnvironmentVariableIsSet("MOVEXA_METRICS")
                           ? qEnvironmentVariable("MOVEXA_METRICS").trimmed()
                           : setting(dm, "METRICS");
    s.backupTime = QTime::fromString(setting(dm, "BACKUPTIME"), QStringLiteral("H:mm"));
    if (!s.backupTime.isValid())
        s.backupTime = BackupSchedule::defaultTime();
    s.backupFolder = setting(dm, "BACKUPFOLDER");
    if (s.backupFolder.isEmpty())
        s.backupFolder = QDir(ProgramPaths::home()).filePath(QStringLiteral("Backups"));
    s.backupKeep = int(number(dm, "BACKUPKEEP", BackupSchedule::defaultKeep));
    s.eventFileMaxBytes = number(dm, "EVENTSMAXSIZE", EventFileRotation::defaultMaxBytes);
    s.eventFilesKept = int(number(dm, "EVENTSKEEP", EventFileRotation::defaultKeep));
    s.diskMinFreeBytes =
        number(dm, "DISKMINFREEMB", DiskSpaceCheck::defaultMinFreeBytes / (1024 * 1024)) * 1024 *
        1024;
    s.diskMinFreePercent =
        int(number(dm, "DISKMINFREEPERCENT", DiskSpaceCheck::defaultMinFreePercent));
    // Capped at 1440 minutes, one day.
    s.keepCommittedMinutes = int(std::min<qint64>(
        number(dm, "KEEPCOMMITTED", CommittedRegistrations::defaultKeepMinutes), 24 * 60));
    return s;
}
