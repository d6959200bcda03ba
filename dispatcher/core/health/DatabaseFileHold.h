#pragma once

#include <QString>
#include <QStringList>

// Who else has an SQLite database file open, and a hold on the file's SQLite locks that keeps
// any new connection out while the file is replaced (a restore). Other programs are found in
// /proc (the file, its write-ahead log or its shared memory among their open files); a process
// of another user, or of another computer on a network share, is not listed there, but its
// connection holds SQLite's shared lock on the file (write-ahead mode) or its shared memory's,
// and a dispatcher marks its use of the file with a read lock of its own (an idle connection in
// rollback-journal mode holds none of SQLite's): then the hold cannot be taken.
class DatabaseFileHold
{
public:
    explicit DatabaseFileHold(const QString& databasePath);
    ~DatabaseFileHold(); // releases the locks
    DatabaseFileHold(const DatabaseFileHold&) = delete;
    DatabaseFileHold& operator=(const DatabaseFileHold&) = delete;

    // Takes the locks, then looks for other processes with the files open. Empty when nobody
    // else has the database; otherwise who has it ("PID program", or the lock found held). The
    // locks stay taken either way until release(); nothing in this process may open and close
    // the database meanwhile (that would drop them).
    QStringList take();
    void release();

    // The other processes of this computer with the database, its -wal or its -shm open.
    static QStringList openingProcesses(const QString& databasePath);

    // A program's use of the database file, seen by take() on any computer that shares the
    // file's locks: a read lock of the open file description (kept when other descriptors of
    // the file are closed, unlike SQLite's own) on the byte after SQLite's lock bytes, held
    // while the returned descriptor is open (-1 when the file cannot be opened). Close it with
    // EndUse only after the database connection is closed.
    static int MarkInUse(const QString& databasePath);
    static void EndUse(int& mark);

private:
    bool lockFile(const QString& path, long long start, long long length, int& fd);

    QString path_;
    int databaseFd_ = -1;
    int sharedMemoryFd_ = -1;
};
