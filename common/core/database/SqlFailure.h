#pragma once

#include <QSqlError>
#include <QString>

#include <stdexcept>

class QSqlDriver;

// A statement the database refused, and whether the same statement can pass later. A busy or
// locked database, a lost connection or a full disk pass once the cause is gone; a record that
// breaks a constraint, a trigger's check or a column's type never does, and retrying it would
// only hold up what comes behind it.
class SqlFailure : public std::runtime_error
{
public:
    // driver: the engine that refused (its error codes are read by its own rules); none counts
    // as an engine whose refusals all pass later.
    SqlFailure(const QSqlError& error, const QSqlDriver* driver, const QString& statement = {});

    bool isPermanent() const { return permanent_; }
    QSqlError error() const { return error_; }

    static bool isPermanent(const QSqlError& error, const QSqlDriver* driver);

private:
    QSqlError error_;
    bool permanent_;
};
