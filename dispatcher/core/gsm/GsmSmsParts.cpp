/*
 * Groups the readable PDU-mode parts of one listing by sender, reference and part count, then
 * either joins a group into one message or withholds its SIM places while it waits. m_firstSeen
 * carries each group's wait start from one listing to the next.
 */
#include "GsmSmsParts.h"

#include <QSet>

#include <algorithm>

QString GsmSmsParts::key(const GsmSms& sms)
{
    return sms.sender + u'|' + QString::number(sms.part->reference) + u'|' +
           QString::number(sms.part->count);
}

// In part order; a part listed twice counts once.
GsmSms GsmSmsParts::join(QList<GsmSms> parts)
{
    std::stable_sort(parts.begin(), parts.end(), [](const GsmSms& a, const GsmSms& b) {
        return a.part->number < b.part->number;
    });
    GsmSms whole = parts.first();
    whole.part.reset();
    whole.text.clear();
    whole.indexes.clear();
    int lastNumber = 0;
    for (const GsmSms& sms : parts) {
        whole.indexes.append(sms.indexes);
        // For example, parts numbered 2, 1, 2 sort to 1, 2, 2; the text is part 1's followed by
        // the first part 2's, while the indexes of all three are kept so every copy can be
        // deleted.
        if (sms.part->number == lastNumber)
            continue;
        lastNumber = sms.part->number;
        whole.text += sms.text;
    }
    return whole;
}

QList<GsmSms> GsmSmsParts::assemble(const QList<GsmSms>& messages, qint64 nowMs,
                                    QStringList& withheld)
{
    QHash<QString, QList<GsmSms>> parts;
    for (const GsmSms& sms : messages) {
        if (sms.readable && sms.part)
            parts[key(sms)].append(sms);
    }
    // Messages whose parts are gone from the SIM are forgotten.
    m_firstSeen.removeIf([&parts](const auto& entry) { return !parts.contains(entry.key()); });

    QList<GsmSms> result;
    QSet<QString> done;
    for (const GsmSms& sms : messages) {
        if (!sms.readable || !sms.part) {
            result.append(sms);
            continue;
        }
        const QString id = key(sms);
        if (done.contains(id))
            continue;
        done.insert(id);
        const QList<GsmSms>& listed = parts[id];
        QSet<int> numbers;
        for (const GsmSms& part : listed)
            numbers.insert(part.part->number);
        const qint64 firstSeen = m_firstSeen.value(id, nowMs);
        // A group is complete when its distinct part numbers reach the count. A group seen for the
        // first time starts its wait at nowMs: listed at T with parts 1 and 3 of 3, it is withheld
        // until a listing at T+WaitMs or later joins the two parts.
        if (numbers.size() == sms.part->count || nowMs - firstSeen >= WaitMs) {
            m_firstSeen.remove(id);
            result.append(join(listed));
            continue;
        }
        m_firstSeen.insert(id, firstSeen);
        for (const GsmSms& part : listed)
            withheld.append(part.indexes);
    }
    return result;
}
