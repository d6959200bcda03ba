/*
 * Derives the users-page rights from level bits: the administrator bit gates adding, removing,
 * choosing levels and setting passwords without the old one; editing also comes from owning the
 * row, the log from ulFullView or owning it.
 */
#include "UserRights.h"

namespace UserRights {

bool IsAdministrator(qint32 level)
{
    return (quint32(level) & ulAdministrator) != 0;
}

RowRights ForRow(qint32 currentLevel, bool selfRow, qint32 rowLevel)
{
    RowRights rights;
    rights.add = IsAdministrator(currentLevel);
    rights.remove = IsAdministrator(currentLevel) && !IsAdministrator(rowLevel);
    rights.edit = IsAdministrator(currentLevel) || selfRow;
    rights.showLog = (quint32(currentLevel) & ulFullView) != 0 || selfRow;
    return rights;
}

bool LevelSelectorEnabled(qint32 currentLevel)
{
    return IsAdministrator(currentLevel);
}

bool LevelPanelVisible(qint32 rowLevel)
{
    return !IsAdministrator(rowLevel);
}

bool OldPasswordRequired(qint32 currentLevel, qint32 rowLevel)
{
    // Example: an administrator changing his own administrator row must still give the old
    // password.
    return !(IsAdministrator(currentLevel) && !IsAdministrator(rowLevel));
}

} // namespace UserRights
