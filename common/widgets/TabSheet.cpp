/*
 * Finds the QTabWidget holding a page through the page's QStackedWidget parent.
 */
#include "TabSheet.h"

#include <QStackedWidget>
#include <QTabWidget>

QTabWidget* TabWidgetOfPage(const QWidget* page)
{
    if (!page || !qobject_cast<QStackedWidget*>(page->parentWidget()))
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
    return tabs && tabs->indexOf(const_cast<QWidget*>(page)) >= 0 ? tabs : nullptr;
}
