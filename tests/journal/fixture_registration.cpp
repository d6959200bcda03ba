/*
 * Connects a registration on a Workstation to collectors the tests read: string packets into
 * events, new-record announcements of the data module into announced, and journal alerts into
 * alerts. The signal connections use receiver as their context object.
 */
#include "fixture_registration.h"

#include "fixture_workstation.h"

#include "StringPacket.h"
#include "TDmMain.h"

#include <QCoreApplication>

Registration::Registration(Workstation& ws) : station(ws), eventLog(ws.dm()), calls(ws.dm())
{
    SetStringPacketReceiver(
        &receiver, [this](std::unique_ptr<TStringPacket> packet) { events << packet->text; });
    QObject::connect(&ws.dm(), &TDmMain::refreshRequested, &receiver,
                     [this](const QString&, const QString& table, bool isNew, const QVariant& key) {
                         // Only announcements of new records are kept, as table/key, for example
                         // Mobily/7.
                         if (isNew)
                             announced << table + QLatin1Char('/') + key.toString();
                     });
    restartJournal();
}

Registration::~Registration()
{
    SetStringPacketReceiver(nullptr, {});
}

void Registration::restartJournal()
{
    journal.reset(); // a journal is held by one at a time
    journal = std::make_unique<RegistrationJournal>(station.journalPath(), eventLog);
    // calls is pointed at the new journal, and the alert signal is connected again because the old
    // connection belonged to the destroyed journal.
    calls.setJournal(journal.get());
    QObject::connect(journal.get(), &RegistrationJournal::alertRequested, &receiver,
                     [this](const JournalEntry& entry) { alerts << entry; });
}

QStringList Registration::eventsNow()
{
    // Posted events are delivered first, so anything already queued for receiver is counted before
    // events is returned.
    QCoreApplication::sendPostedEvents();
    return events;
}
