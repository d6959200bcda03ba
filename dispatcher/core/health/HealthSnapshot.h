#pragma once

#include <QList>
#include <QString>

// What a monitoring system is told about a running dispatcher, gathered at the moment it asks.
struct HealthSnapshot
{
    struct Line
    {
        QString name;
        int state = -1; // 0 answers, 1 does not answer, 2 finds no network; -1 not known
        double secondsSinceAnswer = -1; // -1 when it never answered
    };

    QList<Line> lines;
    qint64 emergencyCalls = 0; // registered here since the start
    qint64 serviceCalls = 0;
    qint64 errorMessages = 0;
    int journalWaiting = 0;
    int setAside = 0;
    bool databaseConnected = false;
    qint64 openCalls = -1; // in the database; -1 while it is not connected
    qint64 takenCalls = 0; // resolved here since the start
    int silentLifts = 0;
    qint64 escalations = 0; // since the start
    int peersHeard = 0;
    int peersKnown = 0;
    double lastBackupTime = 0; // seconds since 1970; 0 when none was made in this run
    int lastBackupOk = -1;     // 1 passed, 0 failed, -1 none yet
    bool diskLow = false;
    bool clockUnsynchronised = false;
};
