#include "ReadEveryRow.h"

#include <QSqlQuery>
#include <QSqlRecord>

qint64 ReadEveryRow(QSqlDatabase db, const QString& statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(statement))
        return -1;
    const int fields = query.record().count();
    qint64 rows = 0;
    while (query.next()) {
        for (int i = 0; i < fields; ++i)
            query.value(i);
        ++rows;
    }
    return rows;
}
