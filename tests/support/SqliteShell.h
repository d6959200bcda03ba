#pragma once

#include <QProcess>
#include <QString>

#include <functional>

// The sqlite3 shell as another workstation: it runs the given statements on the database file
// and keeps its transaction open until released (at the latest when destroyed).
class SqliteShell
{
public:
    // Waits up to 10 s until taken() says the shell holds what the statements take.
    SqliteShell(const QString& databasePath, const QByteArray& statements,
                const std::function<bool()>& taken);
    ~SqliteShell();

    SqliteShell(const SqliteShell&) = delete;
    SqliteShell& operator=(const SqliteShell&) = delete;

    void release(); // commits and ends the shell

private:
    QProcess shell_;
};
