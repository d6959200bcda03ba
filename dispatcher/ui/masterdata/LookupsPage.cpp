/*
 * Edits two look-up lists, object types and service types, each through a Lookup that ties a data
 * set, its MasterRowEditor, a GridEditModel and the grid together, so one set of private helpers
 * serves both. A button or the grid's own post drives editing: beginRow opens the row in the
 * editor and the model, beginEdit colours the panel and locks the other one, post saves through
 * the editor, and the EndEdit handlers restore the panels and read the list again. Only one list
 * can be edited at a time, because starting one disables the other's panel.
 */
#include "LookupsPage.h"

#include "ui_LookupsPage.h"

#include "ControlAccess.h"
#include "DbGridColumns.h"
#include "EditPanels.h"
#include "GridEditModel.h"
#include "MasterDataColumns.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QApplication>
#include <QHeaderView>
#include <QSqlRecord>

LookupsPage::LookupsPage(TDmMain& dataModule, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::LookupsPage>()), dm_(dataModule),
      objectType_(dataModule, QStringLiteral("TypObjektu"), QStringLiteral("IdTypObjektu"),
                  {QStringLiteral("Nazev")}),
      serviceType_(dataModule, QStringLiteral("TypSluzby"), QStringLiteral("IdTypSluzby"),
                   {QStringLiteral("Nazev")})
{
    ui_->setupUi(this);
    // Only "Zapsat" saves an object type: any other post finds the flag clear.
    objectType_.setPostGuard([this] { return dm_.ObjectTypePostAllowed; });
    // The models are still null here; initLookup fills them, and initConnections must run after it
    // because it connects to objectTypes_.model.
    objectTypes_ = {dm_.AQbeTypObjektu, &objectType_, nullptr, ui_->DbGridTypObjektu};
    serviceTypes_ = {dm_.AQbeTypSluzby, &serviceType_, nullptr, ui_->DbGridTypSluzby};
    initLookup(objectTypes_);
    initLookup(serviceTypes_);
    initConnections();
    // Both panels start in the normal colour, and their save and cancel buttons stay hidden until
    // beginEdit shows them.
    for (QWidget* panel : {ui_->PnlTypObjektu, ui_->PnlTypSluzby})
        ShowEditColour(panel, false);
    ui_->PnlTypObjektuEdtBtns->hide();
    ui_->PnlTypSluzbyEdtBtns->hide();
}

LookupsPage::~LookupsPage() = default;

void LookupsPage::initLookup(Lookup& lookup)
{
    // The model is parented to the page, which owns it, and it is given the single field Nazev.
    lookup.model =
        new GridEditModel(lookup.dataSet, lookup.editor, {QStringLiteral("Nazev")}, this);
    lookup.grid->setModel(lookup.model);
    lookup.model->WatchGrid(lookup.grid);
    lookup.grid->horizontalHeader()->setStretchLastSection(true);
    // The lambda holds a reference to the Lookup, a member of this page, and the connection ends
    // with the page; the columns are laid out again on every opened signal of the data set.
    connect(lookup.dataSet, &SqlDataSet::opened, this, [&lookup] {
        ShowDbGridColumns(lookup.grid,
                          MasterDataColumns::Fields(*lookup.dataSet, MasterDataColumns::Lookup()),
                          MasterDataColumns::Titles(MasterDataColumns::Lookup()));
    });
}

void LookupsPage::initConnections()
{
    connect(ui_->BtnTypObjektuAdd, &QPushButton::clicked, this,
            &LookupsPage::BtnTypObjektuAddClick);
    connect(ui_->BtnTypObjektuEdit, &QPushButton::clicked, this,
            &LookupsPage::BtnTypObjektuditClick);
    connect(ui_->BtnTypObjektuPost, &QPushButton::clicked, this,
            &LookupsPage::BtnTypObjektuPostClick);
    connect(ui_->BtnTypObjektuCancelEdit, &QPushButton::clicked, this,
            &LookupsPage::BtnTypObjektuCancelEditClick);
    connect(ui_->BtnTypSluzbyAdd, &QPushButton::clicked, this, &LookupsPage::BtnTypSluzbyAddClick);
    connect(ui_->BtnTypSluzbyEdit, &QPushButton::clicked, this,
            &LookupsPage::BtnTypSluzbyEditClick);
    connect(ui_->BtnTypSluzbyPost, &QPushButton::clicked, this,
            &LookupsPage::BtnTypSluzbyPostClick);
    connect(ui_->BtnTypSluzbyCancelEdit, &QPushButton::clicked, this,
            &LookupsPage::BtnTypSluzbyCancelEditClick);
    // The grids' own posts: an object type's is refused (beep) unless "Zapsat" allowed it.
    connect(objectTypes_.model, &GridEditModel::postRequested, this, [this] {
        // Editing ends only after a successful post; a failed object-type post leaves the row in
        // edit.
        if (!post(objectTypes_))
            QApplication::beep();
        else
            TypObjektuEndEdit();
    });
    // A failed service-type post gives no beep and keeps the row in edit.
    connect(serviceTypes_.model, &GridEditModel::postRequested, this, [this] {
        if (post(serviceTypes_))
            TypSluzbyEndEdit();
    });
}

void LookupsPage::Refresh()
{
    refresh(objectTypes_);
    refresh(serviceTypes_);
}

void LookupsPage::refresh(Lookup& lookup)
{
    // A list in edit is not read again, so the unsaved row is not replaced under the editor.
    if (lookup.editor->editing())
        return;
    const QModelIndex current = lookup.grid->currentIndex();
    // The key field follows the editor's table: TypObjektu gives IdTypObjektu, and any other table
    // gives IdTypSluzby.
    const QString keyField = lookup.editor->table() == QLatin1String("TypObjektu")
                                 ? QStringLiteral("IdTypObjektu")
                                 : QStringLiteral("IdTypSluzby");
    // Example: the current row 3 holds key 17; after the list is read again, locate finds 17 at,
    // say, row 5 and the grid moves there. With no current cell, row 0 is chosen.
    const QVariant key =
        current.isValid() ? lookup.dataSet->value(current.row(), keyField) : QVariant();
    if (lookup.dataSet->isOpen())
        lookup.dataSet->reopen();
    else
        lookup.dataSet->open();
    const int row = key.isValid() ? lookup.dataSet->locate(keyField, key) : 0;
    // A located row outside 0 to rowCount-1, or row 0 of an empty list, selects nothing; the
    // column is the first visible one, or 0 when that is negative.
    if (row >= 0 && row < lookup.dataSet->rowCount())
        lookup.grid->setCurrentIndex(
            lookup.model->index(row, std::max(FirstVisibleColumn(lookup.grid), 0)));
}

void LookupsPage::beginRow(Lookup& lookup, bool inserting)
{
    const QModelIndex current = lookup.grid->currentIndex();
    // A new row is opened with -1, and editedRow() then gives the row where the model shows it.
    if (inserting) {
        lookup.editor->BeginInsert();
        lookup.model->BeginEditing(-1);
    } else {
        // Without a current row in range there is nothing to edit, so the editor stays idle; the
        // callers check editing() before colouring the panel.
        if (!current.isValid() || current.row() >= lookup.dataSet->rowCount())
            return;
        lookup.editor->BeginEdit(lookup.dataSet->record(current.row()));
        lookup.model->BeginEditing(current.row());
    }
    // The cell editor opens on Nazev, or on column 0 when fieldIndex gives a negative value.
    const QModelIndex cell =
        lookup.model->index(lookup.model->editedRow(),
                            std::max(lookup.dataSet->fieldIndex(QStringLiteral("Nazev")), 0));
    lookup.grid->setCurrentIndex(cell);
    lookup.grid->setFocus();
    lookup.grid->edit(cell);
}

void LookupsPage::beginEdit(Lookup&, QWidget* ownPanel, QWidget* ownButtons,
                            QWidget* ownEditButtons, QWidget* otherPanel)
{
    ShowEditColour(ownPanel, true);
    ownEditButtons->show();
    // Disabling the other panel keeps the two lists from being edited at once.
    SetPanelEnabled(ownButtons, false);
    SetPanelEnabled(otherPanel, false);
}

void LookupsPage::endEdit(Lookup& lookup, QWidget* ownPanel, QWidget* ownButtons,
                          QWidget* ownEditButtons, QWidget* otherPanel)
{
    lookup.model->EndEditing();
    ShowEditColour(ownPanel, false);
    ownEditButtons->hide();
    SetPanelEnabled(ownButtons, true);
    SetPanelEnabled(otherPanel, true);
}

bool LookupsPage::post(Lookup& lookup)
{
    // Returns true only when a row was in edit and the editor saved it; a thrown error is shown to
    // the user and counts as not saved, so the row stays in edit.
    if (!lookup.editor->editing())
        return false;
    try {
        if (!lookup.editor->Post())
            return false;
    } catch (const std::exception& error) {
        ReportRefusedPost(this, error);
        return false;
    }
    return true;
}

void LookupsPage::cancel(Lookup& lookup)
{
    // Declining the confirmation keeps the row in edit with its changes.
    if (!lookup.editor->editing() || !CancelEditConfirm(this))
        return;
    lookup.editor->Cancel();
    // The Lookup's address picks which EndEdit runs, so the matching panels are restored.
    if (&lookup == &objectTypes_)
        TypObjektuEndEdit();
    else
        TypSluzbyEndEdit();
}

void LookupsPage::BtnTypObjektuAddClick()
{
    if (objectType_.editing())
        return;
    // With the flag cleared, the grid's own post is refused until Zapsat sets it.
    dm_.ObjectTypePostAllowed = false;
    beginRow(objectTypes_, true);
    TypObjektuBeginEdit();
}

void LookupsPage::BtnTypObjektuditClick()
{
    if (objectType_.editing())
        return;
    dm_.ObjectTypePostAllowed = false;
    beginRow(objectTypes_, false);
    // beginRow returns without starting the editor when no row is selected, so the panels change
    // only if editing began.
    if (objectType_.editing())
        TypObjektuBeginEdit();
}

void LookupsPage::BtnTypObjektuPostClick()
{
    // The open cell is committed first so that its typed text is part of the post.
    CommitOpenCell(objectTypes_.grid);
    // Setting the flag lets the post guard set in the constructor accept this post.
    dm_.ObjectTypePostAllowed = true;
    if (post(objectTypes_))
        TypObjektuEndEdit();
}

void LookupsPage::BtnTypObjektuCancelEditClick()
{
    cancel(objectTypes_);
}

void LookupsPage::BtnTypSluzbyAddClick()
{
    if (serviceType_.editing())
        return;
    beginRow(serviceTypes_, true);
    TypSluzbyBeginEdit();
}

void LookupsPage::BtnTypSluzbyEditClick()
{
    if (serviceType_.editing())
        return;
    beginRow(serviceTypes_, false);
    if (serviceType_.editing())
        TypSluzbyBeginEdit();
}

void LookupsPage::BtnTypSluzbyPostClick()
{
    CommitOpenCell(serviceTypes_.grid);
    if (post(serviceTypes_))
        TypSluzbyEndEdit();
}

void LookupsPage::BtnTypSluzbyCancelEditClick()
{
    cancel(serviceTypes_);
}

void LookupsPage::TypObjektuBeginEdit()
{
    beginEdit(objectTypes_, ui_->PnlTypObjektu, ui_->PnlTypObjektuBts, ui_->PnlTypObjektuEdtBtns,
              ui_->PnlTypSluzby);
}

void LookupsPage::TypObjektuEndEdit()
{
    endEdit(objectTypes_, ui_->PnlTypObjektu, ui_->PnlTypObjektuBts, ui_->PnlTypObjektuEdtBtns,
            ui_->PnlTypSluzby);
    // The list is read again to show the saved row; the look-up copy is reopened only when it is
    // already open, so a closed one stays closed.
    refresh(objectTypes_);
    if (dm_.AQbeLkpTypObjektu->isOpen())
        dm_.AQbeLkpTypObjektu->reopen();
}

void LookupsPage::TypSluzbyBeginEdit()
{
    beginEdit(serviceTypes_, ui_->PnlTypSluzby, ui_->PnlTypSluzbyBts, ui_->PnlTypSluzbyEdtBtns,
              ui_->PnlTypObjektu);
}

void LookupsPage::TypSluzbyEndEdit()
{
    endEdit(serviceTypes_, ui_->PnlTypSluzby, ui_->PnlTypSluzbyBts, ui_->PnlTypSluzbyEdtBtns,
            ui_->PnlTypObjektu);
    refresh(serviceTypes_);
    // The lift panel offers the new name.
    if (dm_.AQbeLkpTypSluzby->isOpen())
        dm_.AQbeLkpTypSluzby->reopen();
}
