/*
 * Walks a window's placed controls recursively to show, hide and lock them for a user level, and
 * walks a panel's controls to enable or disable them; both walks handle children before their
 * parent and skip child windows.
 */
#include "ControlAccess.h"

#include "ComponentTag.h"
#include "TabSheet.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

namespace {

// Controls placed on the widget: child widgets that are not windows of their own.
QList<QWidget*> PlacedControls(QWidget* parent)
{
    QList<QWidget*> controls;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            controls.append(child);
    }
    return controls;
}

// Other control kinds have no read-only state here and are left as they are.
void SetReadOnly(QWidget* control, bool readOnly)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setReadOnly(readOnly);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->setReadOnly(readOnly);
    else if (auto* richMemo = qobject_cast<QTextEdit*>(control))
        richMemo->setReadOnly(readOnly);
}

// A control whose tag does not follow the user level is untouched; read-only is set only while the
// control stays visible.
void ApplyToControl(QWidget* control, quint32 level)
{
    const quint32 tag = ComponentTag(control);
    if (!TagFollowsUserLevel(tag))
        return;
    const bool visible = UserLevelShows(level, tag);
    // The tab widget hides the page together with its tab.
    if (QTabWidget* tabs = TabWidgetOfPage(control))
        tabs->setTabVisible(tabs->indexOf(control), visible);
    else
        control->setVisible(visible);
    if (visible)
        SetReadOnly(control, UserLevelMakesReadOnly(level, tag));
}

} // namespace

// A null window is ignored; the recursion ends at controls with no placed children.
void ApplyUserLevel(QWidget* window, qint32 userLevel)
{
    if (!window)
        return;
    for (QWidget* control : PlacedControls(window)) {
        ApplyUserLevel(control, userLevel);
        ApplyToControl(control, static_cast<quint32>(userLevel));
    }
}

void SetPanelEnabled(QWidget* panel, bool enabled)
{
    if (!panel)
        return;
    for (QWidget* control : PlacedControls(panel))
        SetPanelEnabled(control, enabled);
    panel->setEnabled(enabled);
}
