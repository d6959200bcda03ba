#include "RecordAlert.h"

#include <QFileInfo>

const RecordAlert* RecordAlertFor(const QString& table)
{
    static const RecordAlert alerts[] = {
        {QStringLiteral("Volani"), QStringLiteral("IdVolani"), QStringLiteral("EdtCallSound"),
         QStringLiteral("TaShtCall"), true},
        {QStringLiteral("Errors"), QStringLiteral("Id"), QStringLiteral("EdtErrorSound"),
         QStringLiteral("TaShtErrors"), true},
        // A service visit is announced by its sound only.
        {QStringLiteral("Services"),
         QStringLiteral("Id"),
         QStringLiteral("EdtServisSound"),
         {},
         false},
    };
    for (const RecordAlert& alert : alerts) {
        if (alert.table.compare(table, Qt::CaseInsensitive) == 0)
            return &alert;
    }
    return nullptr;
}

bool SoundFileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}
