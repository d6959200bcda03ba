/*
 * Saves and restores grid column layouts. LoadLayouts puts each named grid that has a layout file
 * into pending_ and watches it. watch and the Show filter queue applyPending, which goes on only
 * once the model has columns. It then drops the grid from pending_, reads the file against the
 * model's field names, and either applies the columns or logs refusalText. SaveLayout captures the
 * header's visual order, titles, widths and visibility with Capture and writes them through
 * GridLayoutFile, reporting a failure as an event and a message box and a success as an event.
 */
#include "GridLayouts.h"

#include "DbGridColumns.h"
#include "EventLog.h"
#include "GridFields.h"
#include "LiftGlobal.h"
#include "MessageBoxes.h"
#include "ProgramPaths.h"

#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

GridLayouts::GridLayouts(QWidget* window, EventLog& eventLog)
    : QObject(window), window_(window), eventLog_(eventLog)
{
}

QString GridLayouts::layoutPath(const QString& gridName)
{
    // Reading and writing build the path the same way, so a grid name always maps to the same
    // file.
    return ProgramPaths::filePath(GridLayoutFile::fileName(gridName));
}

void GridLayouts::LoadLayouts(const QStringList& gridNames)
{
    for (const QString& name : gridNames) {
        auto* grid = window_->findChild<QTableView*>(name);
        // Never saved is the usual case: no event.
        if (!grid || !QFileInfo::exists(layoutPath(name)))
            continue;
        // The QPointer value becomes null if the grid is destroyed before its columns arrive, and
        // applyPending then skips it.
        pending_.insert(grid, grid);
        watch(grid);
    }
}

// The layout goes on when the grid's query has its columns: now, at the grid's first showing,
// or after its query first ran; always queued, after the grid's own first layout.
void GridLayouts::watch(QTableView* grid)
{
    // Each Show of the grid is seen while it is pending, for grids whose query runs only when they
    // are first displayed.
    grid->installEventFilter(this);
    if (QAbstractItemModel* model = grid->model()) {
        // Queued, so the layout is applied after the view has handled the reset itself and is not
        // overwritten by it.
        connect(
            model, &QAbstractItemModel::modelReset, this, [this, grid] { applyPending(grid); },
            Qt::QueuedConnection);
    }
    // A queued first try, for a grid whose model already has its columns.
    QTimer::singleShot(0, this, [this, grid] { applyPending(grid); });
}

bool GridLayouts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* grid = static_cast<QTableView*>(watched);
        // A grid that has been applied is no longer in pending_ and loses this filter, so later
        // showings do nothing.
        if (pending_.contains(grid))
            QTimer::singleShot(0, this, [this, grid] { applyPending(grid); });
    }
    return QObject::eventFilter(watched, event);
}

void GridLayouts::applyPending(QTableView* grid)
{
    const auto found = pending_.find(grid);
    // Several queued tries may arrive for one grid; only the first that finds columns goes on, and
    // the rest find the grid gone from pending_.
    if (found == pending_.end() || !found.value())
        return;
    QAbstractItemModel* model = grid->model();
    // No columns yet: the grid stays pending, and the next reset or showing tries again.
    if (!model || model->columnCount() == 0)
        return;
    // Removed before reading, so a refused file is not tried again and its event is logged only
    // once.
    pending_.erase(found);
    grid->removeEventFilter(this);
    QStringList fields;
    for (int column = 0; column < model->columnCount(); ++column)
        fields << GridFieldName(model, column);
    const QString path = layoutPath(grid->objectName());
    const GridLayoutFile::ReadResult result =
        GridLayoutFile::read(path, grid->objectName(), fields);
    if (result.error != GridLayoutFile::Error::None) {
        eventLog_.LogEvent(refusalText(path, result));
        return;
    }
    Apply(grid, result.columns);
}

QString GridLayouts::refusalText(const QString& path, const GridLayoutFile::ReadResult& result)
{
    using Error = GridLayoutFile::Error;
    QString reason;
    // Missing and Unreadable share one reason; OtherGrid, UnknownField, DuplicateField, BadWidth
    // and BadTitle append the reader's detail, e.g. the offending field.
    switch (result.error) {
    case Error::None:
        return {};
    case Error::Missing:
    case Error::Unreadable:
        reason = GetMsg(1082);
        break;
    case Error::TooLarge:
        reason = GetMsg(1083);
        break;
    case Error::NotLayout:
        reason = GetMsg(1084);
        break;
    case Error::OtherGrid:
        reason = GetMsg(1085) + result.detail;
        break;
    case Error::BadEntry:
        reason = GetMsg(1086);
        break;
    case Error::UnknownField:
        reason = GetMsg(1087) + result.detail;
        break;
    case Error::DuplicateField:
        reason = GetMsg(1088) + result.detail;
        break;
    case Error::BadWidth:
        reason = GetMsg(1089) + result.detail;
        break;
    case Error::BadTitle:
        reason = GetMsg(1090) + result.detail;
        break;
    }
    return GetMsg(1081) + path + QStringLiteral(" (") + reason + QLatin1Char(')');
}

QList<GridLayoutColumn> GridLayouts::Capture(const QTableView* grid)
{
    QList<GridLayoutColumn> columns;
    const QAbstractItemModel* model = grid->model();
    const QHeaderView* header = grid->horizontalHeader();
    if (!model)
        return columns;
    // Walks the visual positions, so the list is saved in the order the user sees, and maps each
    // position back to its logical column.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const QString field = GridFieldName(model, column);
        // Columns without a field name cannot be matched on reading, so they are not saved.
        if (field.isEmpty())
            continue;
        const bool hidden = header->isSectionHidden(column);
        // A hidden column has no width of its own; it gets back the one it had when shown.
        columns.append({field, model->headerData(column, Qt::Horizontal).toString(),
                        hidden ? 0 : header->sectionSize(column), !hidden});
    }
    return columns;
}

void GridLayouts::Apply(QTableView* grid, const QList<GridLayoutColumn>& columns)
{
    QAbstractItemModel* model = grid->model();
    QHeaderView* header = grid->horizontalHeader();
    KeepDbGridColumnWidths(grid);
    int visual = 0;
    for (const GridLayoutColumn& saved : columns) {
        // A saved field the model no longer has is skipped and takes no position.
        const int column = GridFieldColumn(model, saved.field);
        if (column < 0)
            continue;
        // Each saved column moves to the next position in turn, so saved columns come first in
        // saved order and the others follow. Example: saved B, A over A, B, C: B moves to 0 giving
        // B, A, C, and A is already at 1.
        header->moveSection(header->visualIndex(column), visual++);
        header->setSectionHidden(column, !saved.visible);
        // A width of 0, saved for a hidden column, keeps the current size.
        if (saved.width > 0)
            header->resizeSection(column, saved.width);
        // The saved title replaces the model's header text.
        model->setHeaderData(column, Qt::Horizontal, saved.title);
    }
}

bool GridLayouts::SaveLayout(QTableView* grid)
{
    // No grid or no model: nothing is written and no message appears.
    if (!grid || !grid->model())
        return false;
    const QString path = layoutPath(grid->objectName());
    QString errorText;
    if (!GridLayoutFile::write(path, grid->objectName(), Capture(grid), &errorText)) {
        // errorText comes from the writer and is shown in brackets after the path.
        const QString text = GetMsg(1091) + path + QStringLiteral(" (") + errorText + u')';
        eventLog_.LogEvent(text);
        ShowMessageBox(window_, QMessageBox::Critical, text);
        return false;
    }
    eventLog_.LogEvent(GetMsg(1092) + path);
    return true;
}
