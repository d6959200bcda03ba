/*
 * Fills the program-wide state of LiftGlobal and looks up message texts by number.
 */
#include "LiftGlobal.h"

#include <QSysInfo>

namespace LiftGlobal {

void InitProgramState()
{
    MsgList.clear();
    const QString overridden = qEnvironmentVariable("MOVEXA_COMPUTERNAME").trimmed();
    // Only the host name is cut to 511 characters; an override is used whole.
    LocalComputerName = overridden.isEmpty() ? QSysInfo::machineHostName().left(511) : overridden;
    // The key text is assembled from pieces; the main window appends its own eight characters.
    PasswordKeyText = QStringLiteral("L") + QStringLiteral("ift") + QStringLiteral("G") +
                      QStringLiteral("lobal") + QStringLiteral("-");
}

void LoadDefaultMessages(const TMsgInfo* table, int count, bool clear)
{
    if (clear)
        MsgList.clear();
    // Entries are appended, so without clear a number may occur twice and GetMsg returns the
    // earlier entry.
    for (int i = 0; i < count; ++i)
        MsgList.append({QString::fromUtf8(table[i].MsgText), table[i].MsgNumber});
}

QString GetMsg(int number)
{
    // A linear search in load order.
    for (const MsgEntry& entry : MsgList) {
        if (entry.number == number)
            return entry.text;
    }
    return {};
}

} // namespace LiftGlobal
