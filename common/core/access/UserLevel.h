#pragma once

#include <QtGlobal>

// User levels and the Tag bits that tie a control to them. A user level combines the same bits:
// administrator 0xE0000000, full access 0x60000000, operator 0x18000000.
constexpr quint32 ulAdministrator = 0x80000000u; // visibility and editability follow the level
constexpr quint32 ulFullEdit = 0x40000000u;
constexpr quint32 ulFullView = 0x20000000u;
constexpr quint32 ulOperatorEdit = 0x10000000u;
constexpr quint32 ulOperatorView = 0x08000000u;

// Only controls whose tag has ulAdministrator are shown, hidden or locked by the level.
bool TagFollowsUserLevel(quint32 tag);

// A control tagged for the level is visible when the level shares a bit with its tag.
bool UserLevelShows(quint32 userLevel, quint32 tag);

// A visible control is read-only for users below administrator when its tag grants viewing
// but no editing.
bool UserLevelMakesReadOnly(quint32 userLevel, quint32 tag);
