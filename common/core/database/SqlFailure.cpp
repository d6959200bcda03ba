#include "SqlFailure.h"

#include <QSqlDriver>

namespace {

QString message(const QSqlError& error, const QString& statement)
{
    QString text = error.text();
    if (!statement.isEmpty())
        text += QStringLiteral(" [") + statement + QLatin1Char(']');
    return text;
}

// SQLite's primary result codes (the low byte of an extended code).
bool isPermanentSqlite(const QString& code)
{
    bool isNumber = false;
    const int primary = code.toInt(&isNumber) & 0xFF;
    if (!isNumber)
        return false;
    enum
    {
        TooBig = 18,
        Constraint = 19,
        Mismatch = 20,
        Range = 25
    };
    return primary == TooBig || primary == Constraint || primary == Mismatch || primary == Range;
}

// PostgreSQL's SQLSTATE classes that belong to the record itself: data exceptions (a value too
// long), integrity constraints, check options, program limits and a PL/pgSQL trigger's RAISE.
// Connection, resource, lock and access classes pass later.
bool isPermanentPostgres(const QString& sqlState)
{
    if (sqlState.size() != 5)
        return false;
    static const QStringList classes = {QStringLiteral("22"), QStringLiteral("23"),
                                        QStringLiteral("44"), QStringLiteral("54"),
                                        QStringLiteral("P0")};
    return classes.contains(sqlState.left(2));
}

} // namespace

SqlFailure::SqlFailure(const QSqlError& error, const QSqlDriver* driver, const QString& statement)
    : std::runtime_error(message(error, statement).toStdString()), error_(error),
      permanent_(isPermanent(error, driver))
{
}

bool SqlFailure::isPermanent(const QSqlError& error, const QSqlDriver* driver)
{
    if (!driver || error.type() == QSqlError::NoError)
        return false;
    switch (driver->dbmsType()) {
    case QSqlDriver::SQLite:
        return isPermanentSqlite(error.nativeErrorCode());
    case QSqlDriver::PostgreSQL:
        return isPermanentPostgres(error.nativeErrorCode());
    default:
        return false;
    }
}
