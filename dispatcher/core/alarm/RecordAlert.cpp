#include "RecordAlert.h"

#include <QFileInfo>

namespace {

const RecordAlert* FindAlert(const QString& name, bool supervisionToo)
{
    static const RecordAlert alerts[] = {
        {QStringLiteral("Volani"), QStringLiteral("IdVolani"), QStringLiteral("EdtCallSound"),
         QStringLiteral("TaShtCall"), true, QStringLiteral("TaShtCall")},
        {QStringLiteral("Errors"), QStringLiteral("Id"), QStringLiteral("EdtErrorSound"),
         QStringLiteral("TaShtErrors"), true, QStringLiteral("TaShtErrors")},
        // A service visit is announced by its sound only.
        {QStringLiteral("Services"),
         QStringLiteral("Id"),
         QStringLiteral("EdtServisSound"),
         {},
         false,
         QStringLiteral("TaShtServises")},
    };
    // Alerts of the supervision, each with a sound of its own: a lift that fell silent keeps
    // the page, an escalated call shows the calls. They are no tables: never looked up for a
    // table name that came from outside.
    static const RecordAlert supervision[] = {
        {QStringLiteral("SilentLift"),
         QStringLiteral("IdMobil"),
         QStringLiteral("EdtSilentLiftSound"),
         {},
         true,
         QStringLiteral("TaShtErrors")},
        {QStringLiteral("Escalation"), QStringLiteral("IdVolani"),
         QStringLiteral("EdtEscalationSound"), QStringLiteral("TaShtCall"), true,
         QStringLiteral("TaShtCall")},
    };
    for (const RecordAlert& alert : alerts) {
        if (alert.table.compare(name, Qt::CaseInsensitive) == 0)
            return &alert;
    }
    if (supervisionToo) {
        for (const RecordAlert& alert : supervision) {
            if (alert.table == name)
                return &alert;
        }
    }
    return nullptr;
}

} // namespace

const RecordAlert* RecordAlertFor(const QString& table)
{
    return FindAlert(table, false);
}

const RecordAlert* AlertFor(const QString& name)
{
    return FindAlert(name, true);
}

bool SoundFileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}
