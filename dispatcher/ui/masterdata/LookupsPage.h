#pragma once

#include "MasterRowEditor.h"

#include <QWidget>

#include <memory>

class GridEditModel;
class QTableView;
class SqlDataSet;
class TDmMain;

namespace Ui {
class LookupsPage;
}

// The page "Číselníky": object types (PnlTypObjektu) and service types (PnlTypSluzby), each
// edited in its grid. An object type is saved only by its "Zapsat"; a service type also by the
// grid's own post, after which the service-type look-up of the lift panel is read again.
class LookupsPage : public QWidget
{
    Q_OBJECT

public:
    LookupsPage(TDmMain& dataModule, QWidget* parent = nullptr);
    ~LookupsPage() override;

    Ui::LookupsPage* ui() const { return ui_.get(); }
    MasterRowEditor& objectTypeEditor() { return objectType_; }
    MasterRowEditor& serviceTypeEditor() { return serviceType_; }

    // The page is shown: both lists are read again (opened when closed).
    void Refresh();

    // Handlers, public so that a test drives them as the window does.
    void BtnTypObjektuAddClick();
    void BtnTypObjektuditClick();
    void BtnTypObjektuPostClick();
    void BtnTypObjektuCancelEditClick();
    void BtnTypSluzbyAddClick();
    void BtnTypSluzbyEditClick();
    void BtnTypSluzbyPostClick();
    void BtnTypSluzbyCancelEditClick();
    void TypObjektuBeginEdit();
    void TypObjektuEndEdit();
    void TypSluzbyBeginEdit();
    void TypSluzbyEndEdit();

private:
    struct Lookup
    {
        SqlDataSet* dataSet;
        MasterRowEditor* editor;
        GridEditModel* model;
        QTableView* grid;
    };

    void initLookup(Lookup& lookup);
    void initConnections();
    void refresh(Lookup& lookup);
    void beginRow(Lookup& lookup, bool inserting);
    void beginEdit(Lookup& lookup, QWidget* ownPanel, QWidget* ownButtons, QWidget* ownEditButtons,
                   QWidget* otherPanel);
    void endEdit(Lookup& lookup, QWidget* ownPanel, QWidget* ownButtons, QWidget* ownEditButtons,
                 QWidget* otherPanel);
    bool post(Lookup& lookup);
    void cancel(Lookup& lookup);

    std::unique_ptr<Ui::LookupsPage> ui_;
    TDmMain& dm_;
    MasterRowEditor objectType_;
    MasterRowEditor serviceType_;
    Lookup objectTypes_{};
    Lookup serviceTypes_{};
};
