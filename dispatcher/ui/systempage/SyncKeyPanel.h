#pragma once

#include <QGroupBox>

#include <memory>

class TDmMain;

namespace Ui {
class SyncKeyPanel;
}

// "Synchronizace stanic" of the settings page "System": whether the channel to the other
// workstations is protected by a shared key, and the key of this computer (the setting SYNCKEY;
// MOVEXA_SYNC_KEY, when set, wins and the edit is off). The key is never shown; a new one takes
// effect at the next start.
class SyncKeyPanel : public QGroupBox
{
    Q_OBJECT

public:
    SyncKeyPanel(TDmMain& dataModule, QWidget* parent = nullptr);
    ~SyncKeyPanel() override;

    Ui::SyncKeyPanel* ui() const { return ui_.get(); }

    // Shows the state of the running channel.
    void Load();
    void BtnSyncKeySaveClick();

private:
    std::unique_ptr<Ui::SyncKeyPanel> ui_;
    TDmMain& dm_;
};
