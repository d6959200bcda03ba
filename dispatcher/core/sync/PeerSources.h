#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// Where the names of the other workstations come from: every computer the shared database knows
// (lines, settings and events carry the ComputerName of their workstation) and this computer's
// setting PEERS, a comma-separated list for workstations the database does not know yet.
class PeerSources
{
public:
    using SettingGetter = std::function<QString(const QString& key)>;

    void setDatabase(const QSqlDatabase& db) { database_ = db; }
    void setSettingGetter(SettingGetter getter) { getSetting_ = std::move(getter); }

    // Plausible computer names without duplicates (ignoring case), database names first. A source
    // that fails (no database, a missing table) adds nothing. Without withEvents the events,
    // the one large table, are not read.
    QStringList ComputerNames(bool withEvents = true) const;

private:
    void addFromQuery(const QString& statement, QStringList& names) const;

    QSqlDatabase database_;
    SettingGetter getSetting_;
};
