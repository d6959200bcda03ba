/*
 * Builds in code a titled table of silent lifts with an acknowledge button. ShowLifts rebuilds
 * every row from the list it is given. It tags each cell with the lift's idMobil and acknowledged
 * flag in user roles. selectedLift and updateButton read those roles back from the first selected
 * cell. As a result, the button is enabled only for a selected, unacknowledged lift, and clicking
 * it emits acknowledgeRequested. The panel hides itself while the list is empty.
 */
#include "SilentLiftsPanel.h"

#include "DayNumber.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Order must match the header labels in the constructor and the texts list in ShowLifts.
enum Column
{
    UliceColumn,
    ObecColumn,
    VyrobniCisloColumn,
    TelefonniCisloColumn,
    LastCallColumn,
    AcknowledgedColumn,
    // Follows the last real column, so it counts the columns.
    ColumnCount
};

} // namespace

SilentLiftsPanel::SilentLiftsPanel(QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), grid_(new QTableWidget(this)),
      button_(new QPushButton(QStringLiteral("Potvrdit"), this))
{
    setObjectName(QStringLiteral("PnlSilentLifts"));
    title_->setObjectName(QStringLiteral("LblSilentLifts"));
    grid_->setObjectName(QStringLiteral("DbGridSilentLifts"));
    button_->setObjectName(QStringLiteral("BtnAckSilentLift"));
    grid_->setColumnCount(ColumnCount);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Ulice"), QStringLiteral("Obec"),
                                      QStringLiteral("Výrobní číslo"),
                                      QStringLiteral("Tel. číslo"),
                                      QStringLiteral("Poslední volání"),
                                      QStringLiteral("Potvrzeno")});
    // Read-only, single whole-row selection: the first selected item always lies in the selected
    // lift's row.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
    grid_->setMaximumHeight(180);

    auto* header = new QHBoxLayout;
    header->addWidget(title_, 1);
    header->addWidget(button_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(grid_);

    connect(grid_, &QTableWidget::itemSelectionChanged, this, &SilentLiftsPanel::updateButton);
    connect(button_, &QPushButton::clicked, this, [this] {
        // selectedLift gives 0 without a selection, so a click then emits nothing.
        if (const qint64 lift = selectedLift(); lift > 0)
            emit acknowledgeRequested(lift);
    });
    // Starting with an empty list hides the panel and disables the button.
    ShowLifts({});
}

void SilentLiftsPanel::ShowLifts(const QList<SilentLift>& lifts)
{
    // Read before the rows are replaced, so the same lift is reselected by its id even when its
    // row has moved.
    const qint64 selected = selectedLift();
    int open = 0;
    grid_->setRowCount(int(lifts.size()));
    for (int row = 0; row < lifts.size(); ++row) {
        const SilentLift& lift = lifts[row];
        // A null lastCall means no call was recorded and gets a fixed text; otherwise it is a day
        // number, formatted as date and time.
        const QString lastCall = lift.lastCall.isNull()
                                     ? QStringLiteral("nikdy")
                                     : DayNumber::formatDateTime(lift.lastCall.toDouble());
        const QString acknowledged =
            lift.acknowledged ? QStringLiteral("%1 %2 (%3)")
                                    .arg(DayNumber::formatDateTime(lift.acknowledgedTime),
                                         lift.acknowledgedBy, lift.acknowledgedOn)
                              : QString();
        const QStringList texts = {lift.ulice,          lift.obec,  lift.vyrobniCislo,
                                   lift.telefonniCislo, lastCall, acknowledged};
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            // Every cell carries the id and the flag, so whichever cell is reported first answers
            // for the row.
            item->setData(Qt::UserRole, lift.idMobil);
            item->setData(Qt::UserRole + 1, lift.acknowledged);
            // Tinted rows mark the silences still waiting for acknowledgement.
            if (!lift.acknowledged)
                item->setBackground(QColor(0xFF, 0xC0, 0xC0));
            grid_->setItem(row, column, item);
        }
        if (lift.idMobil == selected)
            grid_->selectRow(row);
        open += lift.acknowledged ? 0 : 1;
    }
    // For example, three lifts with one acknowledged give the counts 3 and 2.
    title_->setText(QStringLiteral("Nehlásící se výtahy: %1, nepotvrzené: %2")
                        .arg(lifts.size())
                        .arg(open));
    setVisible(!lifts.isEmpty());
    // Called explicitly, since a rebuild without a reselection may leave no selection-change
    // signal to update the button.
    updateButton();
}

qint64 SilentLiftsPanel::selectedLift() const
{
    const QList<QTableWidgetItem*> items = grid_->selectedItems();
    return items.isEmpty() ? 0 : items.first()->data(Qt::UserRole).toLongLong();
}

void SilentLiftsPanel::updateButton()
{
    const QList<QTableWidgetItem*> items = grid_->selectedItems();
    // An acknowledged lift's row keeps the button disabled, so a silence cannot be acknowledged
    // twice from here.
    button_->setEnabled(!items.isEmpty() && !items.first()->data(Qt::UserRole + 1).toBool());
}
