#include "TranslateForm.h"

#include "ComponentTag.h"
#include "TabSheet.h"
#include "TranslationTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>

#include <functional>
#include <stdexcept>

namespace {

using TextSetter = std::function<void(const QString&)>;

// One translated thing: a component, or a column of a data grid.
struct Item
{
    QString key;
    QString defaultText;
    TextSetter setCaption; // none for things without a caption
    TextSetter setHint;    // none for grid columns and non-widgets
    bool label = false;    // shown with a trailing ":"
    bool windowed = false; // a widget of its own (a label or menu item is not)
};

void Apply(const Item& item, const TranslationTexts::Row& row)
{
    if (row.displayName.isEmpty()) {
        if (item.windowed && item.setHint)
            item.setHint(row.hint);
        return;
    }
    if (item.setCaption)
        item.setCaption(item.label ? row.displayName + QLatin1Char(':') : row.displayName);
    if (item.setHint)
        item.setHint(row.hint);
}

template <typename Widget> TextSetter ToolTipSetter(Widget* widget)
{
    return [widget](const QString& text) { widget->setToolTip(text); };
}

QString LabelKey(const QLabel* label)
{
    const QWidget* focus = label->buddy();
    if (!focus)
        return label->objectName();
    const QVariant dataField = focus->property("dataField");
    return dataField.isValid() ? dataField.toString() : focus->objectName();
}

Item WindowItem(QWidget* window)
{
    return {window->objectName(),
            window->windowTitle(),
            [window](const QString& text) { window->setWindowTitle(text); },
            ToolTipSetter(window),
            false,
            true};
}

// Only the columns the grid shows: a hidden column's title is its bare field name, and as
// the text is shared by every grid with that field, it would become everybody's title.
std::vector<Item> GridColumnItems(const QTableView* grid, QSqlQueryModel* model)
{
    std::vector<Item> items;
    const QSqlRecord fields = model->record();
    for (int column = 0; column < fields.count(); ++column) {
        if (grid->isColumnHidden(column))
            continue;
        items.push_back({fields.fieldName(column),
                         model->headerData(column, Qt::Horizontal).toString(),
                         [model, column](const QString& text) {
                             model->setHeaderData(column, Qt::Horizontal, text);
                         },
                         {},
                         false,
                         false});
    }
    return items;
}

Item TabSheetItem(QTabWidget* tabs, QWidget* page)
{
    // The index is looked up when the text is set: pages may have moved meanwhile.
    return {page->objectName(),
            tabs->tabText(tabs->indexOf(page)),
            [tabs, page](const QString& text) { tabs->setTabText(tabs->indexOf(page), text); },
            [tabs, page](const QString& text) { tabs->setTabToolTip(tabs->indexOf(page), text); },
            false,
            true};
}

std::vector<Item> WidgetItems(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return {{LabelKey(label), label->text(),
                 [label](const QString& text) { label->setText(text); }, ToolTipSetter(label), true,
                 false}};
    }
    if (auto* grid = qobject_cast<QTableView*>(widget)) {
        if (auto* model = qobject_cast<QSqlQueryModel*>(grid->model()))
            return GridColumnItems(grid, model);
    }
    if (QTabWidget* tabs = TabWidgetOfPage(widget))
        return {TabSheetItem(tabs, widget)};
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return {{button->objectName(), button->text(),
                 [button](const QString& text) { button->setText(text); }, ToolTipSetter(button),
                 false, true}};
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        return {{group->objectName(), group->title(),
                 [group](const QString& text) { group->setTitle(text); }, ToolTipSetter(group),
                 false, true}};
    }
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        return {{menu->objectName(), menu->title(),
                 [menu](const QString& text) { menu->setTitle(text); }, ToolTipSetter(menu), false,
                 false}};
    }
    return {{widget->objectName(), QString(), {}, ToolTipSetter(widget), false, true}};
}

std::vector<Item> ComponentItems(QObject* component)
{
    if (auto* widget = qobject_cast<QWidget*>(component))
        return WidgetItems(widget);
    if (auto* action = qobject_cast<QAction*>(component)) {
        return {{action->objectName(), action->text(),
                 [action](const QString& text) { action->setText(text); }, ToolTipSetter(action),
                 false, false}};
    }
    return {{component->objectName(), QString(), {}, {}, false, false}};
}

// The components of a window in depth-first order. Dialogs and other windows parented to it
// translate themselves; its menus belong to it.
void CollectComponents(QObject* parent, QList<QObject*>& components)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->isWindow() && !qobject_cast<QMenu*>(widget))
            continue;
        components.append(child);
        CollectComponents(child, components);
    }
}

void Translate(TranslationTexts& texts, const Item& item)
{
    if (const auto row = texts.translateItem(item.key, item.defaultText))
        Apply(item, *row);
}

void TranslateComponents(TranslationTexts& texts, QWidget* owner, QObject* singleComponent)
{
    if (!singleComponent && owner->isWindow())
        Translate(texts, WindowItem(owner));
    QList<QObject*> components;
    CollectComponents(owner, components);
    for (QObject* component : std::as_const(components)) {
        if ((ComponentTag(component) & tagTranslated) == 0)
            continue;
        if (singleComponent && component != singleComponent)
            continue;
        for (const Item& item : ComponentItems(component))
            Translate(texts, item);
    }
}

} // namespace

void TranslateForm(QWidget* owner, QObject* singleComponent, int languageId, bool clearMessages,
                   const TMsgInfo* msgTable, int msgCount, const QSqlDatabase& db)
{
    QSqlDatabase connection = db;
    TranslationTexts texts(connection, languageId);
    // One transaction for the rows a first translation adds; without it every row would be a
    // write of its own. Rows written before an error are kept.
    const bool transaction = connection.transaction();
    try {
        texts.translateMessages(msgTable, msgCount, clearMessages);
        if (owner)
            TranslateComponents(texts, owner, singleComponent);
    } catch (...) {
        if (transaction)
            connection.commit();
        throw;
    }
    if (transaction && !connection.commit()) {
        const QString error = connection.lastError().text();
        connection.rollback();
        throw std::runtime_error(error.toStdString());
    }
}
