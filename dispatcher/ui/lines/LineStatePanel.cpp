/*
 * Puts the down-lines list model in a titled group box with a read-only, unselectable list view at
 * most five rows tall. The whole box is hidden whenever the model has no rows.
 */
#include "LineStatePanel.h"

#include "LiftGlobal.h"
#include "LineStateList.h"

#include <QListView>
#include <QVBoxLayout>

LineStatePanel::LineStatePanel(LineStateList& lines, QWidget* parent)
    : QGroupBox(GetMsg(1370), parent), lines_(lines), list_(new QListView(this))
{
    setObjectName(QStringLiteral("PnlLineStates"));
    list_->setObjectName(QStringLiteral("LstLineStates"));
    list_->setModel(&lines_);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Red text: a down line is an alarm, seen at a glance among the pages' own colours.
    list_->setStyleSheet(QStringLiteral("QListView { color: #c00000; font-weight: bold; }"));
    // A row is taken as the font height plus 4 pixels; five rows plus the frame on both sides set
    // the cap, so longer lists scroll.
    const int row = list_->fontMetrics().height() + 4;
    list_->setMaximumHeight(row * 5 + 2 * list_->frameWidth());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->addWidget(list_);
    // Any insertion, removal or reset re-checks visibility and scrolls back to the top, where the
    // newest entry is listed.
    connect(&lines_, &QAbstractItemModel::rowsInserted, this, &LineStatePanel::follow);
    connect(&lines_, &QAbstractItemModel::rowsRemoved, this, &LineStatePanel::follow);
    connect(&lines_, &QAbstractItemModel::modelReset, this, &LineStatePanel::follow);
    follow();
}

void LineStatePanel::follow()
{
    setVisible(lines_.rowCount() > 0);
    list_->scrollToTop();
}
