#pragma once

#include <QString>

// How a new record of one of the three call tables alerts the operator of its target computer.
struct RecordAlert
{
    QString table;        // "Volani", "Services" or "Errors"
    QString keyColumn;    // IdVolani or Id
    QString soundSetting; // the sound edit whose file is played (also its setting's name)
    QString page;         // objectName of the page to show; empty keeps the page
    bool startAlarm = false;
    QString listPage; // objectName of the page that lists the record (its tab is marked)
};

// The alert of a table (compared ignoring case); null for a table that alerts nothing.
const RecordAlert* RecordAlertFor(const QString& table);
// The same, and also the supervision's alerts "SilentLift" and "Escalation" (exact names).
const RecordAlert* AlertFor(const QString& name);

// A sound is played only from a file that exists (an empty path or a folder plays nothing).
bool SoundFileExists(const QString& path);
