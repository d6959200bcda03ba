#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class ClientsPage;
class DbNavigator;
class LiftsPage;
class LookupsPage;
class TFrmMain;

// The master-data pages of the main window ("Výtahy", "Klienti", "Číselníky") and the
// navigator bars of the service-call and error lists: what showing a page reloads, and what a
// refresh request for a master-data dataset reloads here.
class MasterDataPages : public QObject
{
    Q_OBJECT

public:
    explicit MasterDataPages(TFrmMain& window);
    ~MasterDataPages() override;

    LiftsPage& lifts() { return *lifts_; }
    ClientsPage& clients() { return *clients_; }
    LookupsPage& lookups() { return *lookups_; }

    // PgCtrlMainChange: the shown page reads its lists again.
    void PgCtrlMainChange();
    // A REFRESH request naming a dataset (a client, lift or inspection was posted here or on
    // another workstation): the lists showing such rows are read again, none being edited.
    void ProcessRefresh(const QString& dataSetName);
    // Shows the lifts page on the lift; false when it is not a current lift.
    bool ShowLift(const QVariant& idMobil);

private:
    TFrmMain& window_;
    LiftsPage* lifts_;
    ClientsPage* clients_;
    LookupsPage* lookups_;
};
