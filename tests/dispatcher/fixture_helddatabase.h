#pragma once

#include "SqliteShell.h"

#include <QString>

// Another process, the sqlite3 shell, holding the whole database file as a workstation in the
// middle of a long write does: neither a read nor a write of this process gets through until
// it lets go. Released at the latest when destroyed.
class HeldDatabase
{
public:
    explicit HeldDatabase(const QString& databasePath);

    void release() { shell_.release(); }

private:
    bool readsAreRefused() const;

    QString path_;
    SqliteShell shell_; // after path_: its wait reads through path_
};
