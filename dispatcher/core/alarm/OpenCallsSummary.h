#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The open emergency calls that alert on this computer (their line names this computer, none or
// a computer that is not running), as the lock screen shows them: how many, and the newest with its
// time, address and line. Read from the database, so that it holds however the calls list is sorted
// or windowed.
struct OpenCallsSummary
{
    int count = 0;
    qint64 newestKey = 0;
    double newestTime = 0; // day number
    QString ulice;
    QString obec;
    QString modemName;
    QString prijatyKod; // the received identification, for a caller no lift matched

    // Throws std::runtime_error when the database cannot be read. With liveComputers (the
    // workstations known to run, this one among them) the calls of a line that names a computer
    // not among them count here too: nobody else is there to see them.
    static OpenCallsSummary Read(const QSqlDatabase& db, const QString& localComputer,
                                 const QStringList& liveComputers = {});

    // "Otevřená tísňová volání: 2" and, on the next lines, the newest call: its time, then
    // address and line.
    QString text() const;
    // The newest call: "12.12.2026 10:15:30, Masarykova 5, Brno, linka Tísňová 1".
    QString newestText() const;

    // A call as the operator is shown it: time, address (or what was received, for a caller no
    // lift matched) and line.
    static QString Describe(double casPrijmu, const QString& ulice, const QString& obec,
                            const QString& prijatyKod, const QString& modemName);
};
