#pragma once

#include <QString>
#include <QTime>

class TDmMain;

// This computer's settings for running unattended, with their defaults: the monitoring
// address, the daily backup, the size of Events.txt, the disk's free space and how long
// committed registrations are kept for a server that takes over without them.
struct HealthSettings
{
    QString metricsAddress;       // METRICS, or MOVEXA_METRICS which wins; empty: no endpoint
    QTime backupTime;             // BACKUPTIME "hh:mm", default 03:00
    QString backupFolder;         // BACKUPFOLDER, default the data folder's Backups
    int backupKeep = 0;           // BACKUPKEEP, default 7
    qint64 eventFileMaxBytes = 0; // EVENTSMAXSIZE in bytes, default 10 MB; 0 never rotates
    int eventFilesKept = 0;       // EVENTSKEEP, default 5
    qint64 diskMinFreeBytes = 0;  // DISKMINFREEMB in MB, default 1024
    int diskMinFreePercent = 0;   // DISKMINFREEPERCENT, default 5
    int keepCommittedMinutes = 0; // KEEPCOMMITTED, default 10; 0 keeps none

    // The settings as stored; a setting missing, unreadable or not a number keeps its default.
    static HealthSettings Read(TDmMain& dataModule);
};
