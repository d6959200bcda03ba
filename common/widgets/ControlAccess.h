#pragma once

#include "UserLevel.h"

#include <QtGlobal>

class QWidget;

// Shows, hides and locks the controls of a window for a user level. Only controls whose tag
// (dynamic int property "tag") has ulAdministrator are touched; nested controls first, then
// their container. A hidden tab page hides its tab. Read-only applies to line edits and text
// edits. The window itself, other windows it owns and actions (menu items) are left alone.
void ApplyUserLevel(QWidget* window, qint32 userLevel);

// Enables or disables a panel with every control inside it, innermost first, the panel last.
void SetPanelEnabled(QWidget* panel, bool enabled);
