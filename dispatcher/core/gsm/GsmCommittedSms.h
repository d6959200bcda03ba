#pragma once

#include "GsmSms.h"

#include <QList>
#include <QString>

#include <utility>

// The messages a GSM line has registered or reported as bad and whose deletion from the SIM is
// not confirmed yet. A message whose "AT+CMGD=" the modem refused (or that never went out)
// comes back with the next listing; it is recognised here by sender, time stamp and text (an
// unreadable one by its index and text) and must not be registered again.
//
// Bound: at most Capacity messages; beyond that the oldest are forgotten.
class GsmCommittedSms
{
public:
    static constexpr int Capacity = 1000;

    bool contains(const GsmSms& sms) const;
    void remember(const GsmSms& sms);
    // "AT+CMGD=" + index was answered "OK": that place of the SIM is empty now.
    void deleted(const QString& index);
    qsizetype size() const { return m_entries.size(); }

private:
    static QString key(const GsmSms& sms);

    QList<std::pair<QString, QString>> m_entries; // index, key
};
