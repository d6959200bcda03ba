/*
 * Decides whether this workstation alerts for a record by reading the DstComputer of the line that
 * received it, through a join of Modemy with the record's alert table. IsThisComputer does the
 * name comparison, both for Find and for callers that already hold the name.
 */
#include "AlertTarget.h"

#include "RecordAlert.h"

#include <QSqlQuery>

namespace AlertTarget {

bool IsThisComputer(const QString& dstComputer, const QString& localComputer)
{
    const QString target = dstComputer.trimmed();
    return target.isEmpty() || target.compare(localComputer, Qt::CaseInsensitive) == 0;
}

Result Find(const QSqlDatabase& db, const QString& table, qint64 key, const QString& localComputer)
{
    const RecordAlert* alert = RecordAlertFor(table);
    if (!alert)
        return Result::NoRecord;
    // Table and key column come from the fixed alert table, the key is bound.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString statement = QStringLiteral("SELECT Modemy.DstComputer FROM Modemy INNER JOIN %1 "
                                             "ON Modemy.IdModem = %1.IdModem WHERE %1.%2 = ?")
                                  .arg(alert->table, alert->keyColumn);
    // A failed prepare or exec falls to ThisComputer, while an empty result is NoRecord;
    // OtherComputer comes only from a found row naming another computer.
    if (!query.prepare(statement))
        return Result::ThisComputer;
    query.addBindValue(key);
    if (!query.exec())
        return Result::ThisComputer;
    if (!query.next())
        return Result::NoRecord;
    return IsThisComputer(query.value(0).toString(), localComputer) ? Result::ThisComputer
                                                                    : Result::OtherComputer;
}

} // namespace AlertTarget
