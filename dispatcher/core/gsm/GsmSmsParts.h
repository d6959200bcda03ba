#pragma once

#include "GsmSms.h"

#include <QHash>
#include <QList>
#include <QStringList>

// The parts of concatenated SMS (PDU mode) that a GSM line has seen on the SIM. A message is
// registered as one record once all its parts are listed; its parts stay on the SIM until then,
// and are listed again each time. Parts still waiting for the others WaitMs after they were
// first listed are registered as they are, joined in their order.
class GsmSmsParts
{
public:
    static constexpr qint64 WaitMs = 10 * 60 * 1000;

    // The messages of one listing with the parts joined: whole messages and joined ones, in the
    // listing's order (a joined message where its first listed part was). The SIM places of
    // parts left waiting go to withheld: they must not be deleted.
    QList<GsmSms> assemble(const QList<GsmSms>& messages, qint64 nowMs, QStringList& withheld);

    qsizetype waiting() const { return m_firstSeen.size(); }

private:
    static QString key(const GsmSms& sms);
    static GsmSms join(QList<GsmSms> parts);

    QHash<QString, qint64> m_firstSeen; // by sender, reference and part count
};
