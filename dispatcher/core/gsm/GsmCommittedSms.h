#pragma once

#include "GsmSms.h"

#include <QList>
#include <QString>

#include <utility>

// The messages a GSM line has registered (also those it could not read) and whose deletion from
// the SIM is not confirmed yet. A message whose "AT+CMGD=" the modem refused (or that never went
// out) comes back with the next listing; it is recognised here by sender, time stamp and text (an
// unreadable one by its index and listed line) and must not be registered again.
//
// The line keeps them in the database as well (SmsRegistered), so that they outlive a restart:
// remember() and keepListed() say which entries were added and removed.
//
// Bound: at most Capacity messages; beyond that the oldest are forgotten.
class GsmCommittedSms
{
public:
    static constexpr int Capacity = 1000;

    using Entry = std::pair<QString, QString>; // SIM place, key

    // A hash of what makes the message the same message (hexadecimal, 64 characters).
    static QString key(const GsmSms& sms);

    bool contains(const GsmSms& sms) const;
    // Returns the entries added: one for each SIM place of the message.
    QList<Entry> remember(const GsmSms& sms);
    // "AT+CMGD=" + index was answered "OK": that place of the SIM is empty now.
    void deleted(const QString& index);
    // After a whole listing: a place that was not listed holds none of these messages any more.
    // Returns the places forgotten.
    QStringList keepListed(const QStringList& listedIndexes);
    void restore(const QList<Entry>& entries);
    qsizetype size() const { return m_entries.size(); }

private:
    QList<Entry> m_entries;
};
