#pragma once

#include "UserLevel.h"

#include <QtGlobal>

// What a logged-in user may do on the users page, by his level and the selected row.
namespace UserRights {

// Stored user levels (Users.UserLevel); only the seeded row has the administrator level.
constexpr qint32 Administrator = qint32(ulAdministrator | ulFullEdit | ulFullView); // -536870912
constexpr qint32 FullAccess = qint32(ulFullEdit | ulFullView);                      // 1610612736
constexpr qint32 Operator = qint32(ulOperatorEdit | ulOperatorView);                // 402653184

bool IsAdministrator(qint32 level);

// The enabling rules applied when a user row is selected.
struct RowRights
{
    bool add = false;     // BtnUserAdd
    bool remove = false;  // BtnUserDel
    bool edit = false;    // BtnUserEdt
    bool showLog = false; // PnlUserLog
};

// selfRow: the row is the logged-in user's own.
RowRights ForRow(qint32 currentLevel, bool selfRow, qint32 rowLevel);

// Only an administrator may add users, choose their level and set a password without the old
// one, and only for rows without the administrator bit.
bool LevelSelectorEnabled(qint32 currentLevel);
bool LevelPanelVisible(qint32 rowLevel);
bool OldPasswordRequired(qint32 currentLevel, qint32 rowLevel);

} // namespace UserRights
