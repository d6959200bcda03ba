#include "GsmCommittedSms.h"

#include <algorithm>

QString GsmCommittedSms::key(const GsmSms& sms)
{
    if (!sms.readable)
        return QStringLiteral("bad|") + sms.index + u'|' + sms.text;
    return sms.sender + u'|' + QString::number(sms.time, 'f', 8) + u'|' + sms.text;
}

bool GsmCommittedSms::contains(const GsmSms& sms) const
{
    const QString wanted = key(sms);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&wanted](const auto& entry) { return entry.second == wanted; });
}

void GsmCommittedSms::remember(const GsmSms& sms)
{
    if (contains(sms))
        return;
    // A joined message is held by each of its SIM places until each deletion is confirmed.
    const QStringList indexes = sms.indexes.isEmpty() ? QStringList{sms.index} : sms.indexes;
    for (const QString& index : indexes) {
        if (m_entries.size() >= Capacity)
            m_entries.removeFirst();
        m_entries.append({index, key(sms)});
    }
}

void GsmCommittedSms::deleted(const QString& index)
{
    m_entries.removeIf([&index](const auto& entry) { return entry.first == index; });
}
