/*
 * Collects peer names from the ComputerName columns of several tables while the database is open,
 * and from the comma-separated PEERS setting, keeping each plausible name once in order of first
 * appearance.
 */
#include "PeerSources.h"

#include "UdpDatagram.h"

#include <QSqlQuery>

namespace {

void addName(const QString& candidate, QStringList& names)
{
    const QString name = candidate.trimmed();
    // The first spelling of a name wins; later ones differing only in case are dropped.
    if (IsPlausibleComputerName(name) && !names.contains(name, Qt::CaseInsensitive))
        names << name;
}

} // namespace

void PeerSources::addFromQuery(const QString& statement, QStringList& names) const
{
    QSqlQuery query(database_);
    query.setForwardOnly(true);
    // A failing statement adds nothing and raises no error.
    if (!query.exec(statement))
        return;
    while (query.next())
        addName(query.value(0).toString(), names);
}

QStringList PeerSources::ComputerNames(bool withEvents) const
{
    QStringList names;
    if (database_.isOpen()) {
        addFromQuery(QStringLiteral("SELECT DISTINCT ComputerName FROM Modemy"), names);
        addFromQuery(QStringLiteral("SELECT DISTINCT ComputerName FROM Settings"), names);
        if (withEvents)
            addFromQuery(QStringLiteral("SELECT DISTINCT ComputerName FROM Udalosti"), names);
    }
    if (getSetting_) {
        for (const QString& name : getSetting_(QStringLiteral("PEERS")).split(u','))
            addName(name, names);
    }
    return names;
}
