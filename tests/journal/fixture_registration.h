#pragma once

#include "CallRegistration.h"
#include "EventLog.h"
#include "JournalEntry.h"
#include "RegistrationJournal.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class Workstation;

// The registration with its journal on a workstation, and what they tell the outside.
struct Registration
{
    Workstation& station;
    EventLog eventLog;
    CallRegistration calls;
    std::unique_ptr<RegistrationJournal> journal;
    QObject receiver;
    QStringList events;
    QList<JournalEntry> alerts;
    QStringList announced; // table/key of every new-record announcement

    explicit Registration(Workstation& ws);
    ~Registration();

    // A journal as a new start of the program makes it.
    void restartJournal();

    QStringList eventsNow();
};
