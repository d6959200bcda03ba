#pragma once

#include "JournalEntry.h"
#include "SqliteShell.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TDmMain;

// One workstation on a temporary disk: its data folder (journal, Events.txt) and the shared
// database in a folder of its own, as on a file server. The program paths point there and the
// computer is PC1.
class Workstation
{
public:
    Workstation();
    ~Workstation();

    QString home() const { return dir_.filePath(QStringLiteral("data")); }
    QString sharedFolder() const { return dir_.filePath(QStringLiteral("server")); }
    QString databasePath() const;
    QString journalPath() const;
    QString eventFilePath() const;
    // A file beside the two folders, on neither of their disks.
    QString path(const QString& fileName) const { return dir_.filePath(fileName); }

    // The data module on the shared database, created with the schema at first use.
    TDmMain& dm();
    // Drops the data module, so that another program has the file to itself.
    void closeDatabase();

    int addLift(const QString& telefon, const QString& serial);
    int addBoardLine(const QString& name, const QString& serial, int typeCall);
    int addGsmLine(const QString& name, int port, const QString& device);

    // The rows of a query run on a connection of its own, each as its columns joined by '|':
    // null as "-", day numbers of Cas… columns as local time to the millisecond.
    QStringList rows(const QString& sql) const;
    QList<JournalEntry> journal() const;
    QString eventFileText() const;

    // The file server's folder is gone for a while (renamed away) and comes back.
    bool takeSharedFolderAway();
    bool bringSharedFolderBack();

    static QString time(double dayNumber); // as rows() shows it

private:
    QTemporaryDir dir_;
    std::unique_ptr<TDmMain> dm_;
};

// Another process, the sqlite3 shell, holding an exclusive lock on the database file as a
// workstation in the middle of a long write does. Released at the latest when destroyed.
class DatabaseLock
{
public:
    explicit DatabaseLock(const QString& databasePath);

    bool isHeld() const; // a write of this process is refused at once
    void release() { shell_.release(); }

private:
    QString path_;
    SqliteShell shell_; // after path_: its wait reads through path_
};
