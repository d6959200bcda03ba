#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class TDmMain;

// Which dispatcher workstations are alive, from their rows in Workstations: each running
// workstation rewrites its own row (a beat that changes and the user logged in there), and a
// workstation whose beat has not changed for silenceMs on this computer's elapsed clock, whose
// row says it stopped, or that has no row at all, is gone. The beat is judged by when this
// computer saw it change, not by the time the other wrote: the clocks of two computers may
// differ, and a computer that has just started gives everybody a minute before judging.
class WorkstationLiveness
{
public:
    static constexpr qint64 silenceMs = 60000;

    WorkstationLiveness(TDmMain& dm, QString computer);

    // Rewrites this computer's row with the user logged in here (0 or less: nobody), then reads
    // everybody's. Throws std::runtime_error when the database refuses.
    void Beat(int idUser);
    // This workstation stops: the others count it gone at once. Errors are ignored (the beat
    // stops all the same).
    void Stopped();

    QString computer() const { return computer_; }
    // This computer always; another while its beat changes and its row does not say stopped.
    bool isLive(const QString& computer) const;
    // Its row says it stopped (rather than falling silent).
    bool hasStopped(const QString& computer) const;
    // The live workstations this computer knows of, itself among them.
    QStringList liveComputers() const;
    // The user logged in at a live computer as its last beat said (0 for nobody); none for a
    // computer gone or not heard of yet.
    std::optional<int> userAt(const QString& computer) const;
    // Who watches the calls of a line received on lineComputer: that computer while it is
    // alive, else the live workstation first by name (ignoring case). Every live workstation
    // comes to the same answer once it has read the same rows.
    QString watcherOf(const QString& lineComputer) const;

private:
    struct Seen
    {
        qint64 beat = 0;
        qint64 changedMs = 0; // elapsed clock when this computer saw the beat change
        bool stopped = false;
        int idUser = 0;
    };
    static QString key(const QString& computer) { return computer.trimmed().toUpper(); }
    void read();

    TDmMain& dm_;
    QString computer_;
    qint64 startedMs_;
    qint64 beat_ = 0;
    QHash<QString, Seen> seen_; // by upper-case name
};
