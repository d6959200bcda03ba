/*
 * Tracks which workstations are alive through the shared Workstations table: Beat writes this
 * computer's row and then read() loads every row into seen_. isLive, hasStopped, liveComputers,
 * userAt and watcherOf answer from seen_ alone, so they reflect the rows as of the last Beat. A
 * beat counts as fresh while this computer saw it change less than silenceMs ago on its own
 * elapsed clock.
 */
#include "WorkstationLiveness.h"

#include "Clock.h"
#include "DatabaseSchema.h"
#include "DayNumber.h"
#include "TDmMain.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <stdexcept>

WorkstationLiveness::WorkstationLiveness(TDmMain& dm, QString computer)
    : dm_(dm),
      computer_(DatabaseSchema::fitColumn(QStringLiteral("Workstations"),
                                          QStringLiteral("ComputerName"), computer.trimmed())),
      startedMs_(Clock::elapsedMs())
{
}

void WorkstationLiveness::Beat(int idUser)
{
    // The beat only has to differ from the last one the others saw; the start's time of day
    // keeps a restarted workstation from writing a beat it wrote before.
    beat_ = beat_ == 0 ? (Clock::utcNow().toMSecsSinceEpoch() / 1000) % 1000000000 : beat_ + 1;
    // The values follow the placeholders of both statements, name last, so one list serves the
    // update and the insert; a negative idUser is stored as 0.
    const QVariantList values{beat_, DayNumber::now(), std::max(idUser, 0), computer_};
    // A result of 0 from the update means no row matched this name ignoring case, so the row is
    // inserted instead.
    if (dm_.ExecuteSql(QStringLiteral("UPDATE Workstations SET Beat = ?, LastSeen = ?, IdUser = ? "
                                      "WHERE UPPER(ComputerName) = UPPER(?)"),
                       values) == 0)
        dm_.ExecuteSql(QStringLiteral("INSERT INTO Workstations (Beat, LastSeen, IdUser, "
                                      "ComputerName) VALUES (?, ?, ?, ?)"),
                       values);
    read();
}

void WorkstationLiveness::Stopped()
{
    try {
        // A NULL LastSeen is what read() turns into stopped, so the others count this computer
        // gone at their next read rather than after silenceMs.
        dm_.ExecuteSql(QStringLiteral("UPDATE Workstations SET LastSeen = NULL, IdUser = 0 WHERE "
                                      "UPPER(ComputerName) = UPPER(?)"),
                       {computer_});
    } catch (const std::exception&) {
        // Without the database the others find the beat still after a minute.
    }
}

void WorkstationLiveness::read()
{
    QSqlQuery query(dm_.ADOConnMain());
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT ComputerName, Beat, LastSeen, IdUser FROM Workstations")))
        throw std::runtime_error(query.lastError().text().toStdString());
    const qint64 now = Clock::elapsedMs();
    QHash<QString, Seen> seen;
    while (query.next()) {
        const QString name = key(query.value(0).toString());
        // A known row keeps its changedMs unless its beat differs; a newly seen row starts at now,
        // so a workstation first read at 5000 counts live until the elapsed clock reaches 65000
        // even if its beat never changes.
        Seen row = seen_.value(name, Seen{0, now, false, 0});
        const qint64 beat = query.value(1).toLongLong();
        if (!seen_.contains(name) || beat != row.beat)
            row.changedMs = now;
        row.beat = beat;
        row.stopped = query.value(2).isNull();
        row.idUser = query.value(3).toInt();
        seen.insert(name, row);
    }
    seen_ = seen;
}

bool WorkstationLiveness::isLive(const QString& computer) const
{
    const QString name = key(computer);
    if (name == key(computer_))
        return true;
    const qint64 now = Clock::elapsedMs();
    const auto row = seen_.constFind(name);
    if (row == seen_.cend())
        // Never heard of: gone, once this computer has listened long enough to know.
        return now - startedMs_ < silenceMs && !name.isEmpty();
    return !row->stopped && now - row->changedMs < silenceMs;
}

bool WorkstationLiveness::hasStopped(const QString& computer) const
{
    const auto row = seen_.constFind(key(computer));
    return row != seen_.cend() && row->stopped;
}

QStringList WorkstationLiveness::liveComputers() const
{
    QStringList live{key(computer_)};
    for (auto it = seen_.cbegin(); it != seen_.cend(); ++it) {
        if (it.key() != live.first() && isLive(it.key()))
            live << it.key();
    }
    return live;
}

std::optional<int> WorkstationLiveness::userAt(const QString& computer) const
{
    const auto row = seen_.constFind(key(computer));
    if (row == seen_.cend() || !isLive(computer))
        return std::nullopt;
    return row->idUser;
}

QString WorkstationLiveness::watcherOf(const QString& lineComputer) const
{
    // A blank or gone line computer falls back to the smallest live key, starting from this
    // computer's own, so workstations that read the same rows pick the same watcher.
    if (!lineComputer.trimmed().isEmpty() && isLive(lineComputer))
        return key(lineComputer);
    QString first = key(computer_);
    for (auto it = seen_.cbegin(); it != seen_.cend(); ++it) {
        if (it.key() < first && isLive(it.key()))
            first = it.key();
    }
    return first;
}
