/*
 * Remembers the SMS already committed, as pairs of SIM index and a SHA-256 key of the message,
 * keeping at most Capacity entries and dropping the oldest first. keepListed and deleted forget
 * places no longer on the SIM, and restore reloads saved entries, keeping the newest.
 */
#include "GsmCommittedSms.h"

#include <QCryptographicHash>

#include <algorithm>

QString GsmCommittedSms::key(const GsmSms& sms)
{
    // A readable SMS is keyed by sender, time with eight decimals and text, so the same message is
    // recognised at another index. An unreadable one is keyed by its index and raw data.
    const QString text =
        sms.readable ? sms.sender + u'|' + QString::number(sms.time, 'f', 8) + u'|' + sms.text
                     : QStringLiteral("bad|") + sms.index + u'|' + sms.raw;
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool GsmCommittedSms::contains(const GsmSms& sms) const
{
    const QString wanted = key(sms);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&wanted](const auto& entry) { return entry.second == wanted; });
}

QList<GsmCommittedSms::Entry> GsmCommittedSms::remember(const GsmSms& sms)
{
    // A message already remembered adds nothing, so committing it twice yields an empty list.
    if (contains(sms))
        return {};
    QList<Entry> added;
    // A joined message is held by each of its SIM places until each deletion is confirmed.
    const QStringList indexes = sms.indexes.isEmpty() ? QStringList{sms.index} : sms.indexes;
    for (const QString& index : indexes) {
        if (m_entries.size() >= Capacity)
            m_entries.removeFirst();
        m_entries.append({index, key(sms)});
        added.append(m_entries.last());
    }
    return added;
}

QStringList GsmCommittedSms::keepListed(const QStringList& listedIndexes)
{
    QStringList forgotten;
    m_entries.removeIf([&](const Entry& entry) {
        if (listedIndexes.contains(entry.first))
            return false;
        forgotten.append(entry.first);
        return true;
    });
    return forgotten;
}

void GsmCommittedSms::restore(const QList<Entry>& entries)
{
    // Keeps only the last Capacity entries; a shorter list is kept whole because the start clamps
    // at 0.
    m_entries = entries.mid(std::max<qsizetype>(entries.size() - Capacity, 0));
}

void GsmCommittedSms::deleted(const QString& index)
{
    m_entries.removeIf([&index](const auto& entry) { return entry.first == index; });
}
