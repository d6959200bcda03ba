#pragma once

#include <QString>
#include <QVariant>

// A lift under supervision that has been silent for longer than the setting allows.
struct SilentLift
{
    qint64 idMobil = 0;
    QString ulice;
    QString obec;
    QString vyrobniCislo;
    QString telefonniCislo;
    QVariant lastCall;       // day number of its latest service call; null when it never called
    double silentSince = 0;  // what the silence counts from: the last call, else the installation
                             // date, else when the lift was first seen
    bool acknowledged = false;
    double acknowledgedTime = 0; // day number
    QString acknowledgedBy;      // the user's login
    QString acknowledgedOn;      // the workstation
};
