/*
 * Panel that shows whether the channel between workstations is signed, and lets the operator save
 * a new shared key as the setting SYNCKEY. Load reads the protection state from the running
 * UdpCast and checks whether the key comes from the environment. Saving writes the setting,
 * reloads the panel and appends a note that the key applies only from the next start.
 */
#include "SyncKeyPanel.h"

#include "ui_SyncKeyPanel.h"

#include "TDmMain.h"
#include "UdpCast.h"

SyncKeyPanel::SyncKeyPanel(TDmMain& dataModule, QWidget* parent)
    : QGroupBox(parent), ui_(std::make_unique<Ui::SyncKeyPanel>()), dm_(dataModule)
{
    ui_->setupUi(this);
    connect(ui_->BtnSyncKeySave, &QPushButton::clicked, this, &SyncKeyPanel::BtnSyncKeySaveClick);
    connect(ui_->EdtSyncKey, &QLineEdit::returnPressed, this, &SyncKeyPanel::BtnSyncKeySaveClick);
}

SyncKeyPanel::~SyncKeyPanel() = default;

void SyncKeyPanel::Load()
{
    // A non-empty environment key disables both the edit and the button, so the setting cannot be
    // changed from here while the variable is set.
    const bool fromEnvironment = !qEnvironmentVariableIsEmpty("MOVEXA_SYNC_KEY");
    // If no UdpCast exists at all, the channel is reported as unprotected.
    const bool isProtected = dm_.udpCast() && dm_.udpCast()->isProtected();
    ui_->LblSyncProtection->setText(
        isProtected ? QStringLiteral("Chráněná: každý datagram je podepsán sdíleným klíčem "
                                     "(HMAC-SHA256) a opakovaný nebo cizí se zahazuje.")
                    : QStringLiteral("Nechráněná: datagramy stanic nejsou podepsány. Nastavte "
                                     "stejný sdílený klíč na všech stanicích."));
    ui_->EdtSyncKey->setEnabled(!fromEnvironment);
    ui_->BtnSyncKeySave->setEnabled(!fromEnvironment);
    ui_->EdtSyncKey->setPlaceholderText(fromEnvironment ? QStringLiteral("dán proměnnou "
                                                                         "MOVEXA_SYNC_KEY")
                                                        : QString());
}

void SyncKeyPanel::BtnSyncKeySaveClick()
{
    // A refused write goes on to the general handler; the typed key stays in the edit.
    dm_.SetSetting(QStringLiteral("SYNCKEY"), ui_->EdtSyncKey->text());
    // The edit is cleared only after SetSetting returns. Load rewrites the label, so the note
    // appended after it stays until the next Load.
    ui_->EdtSyncKey->clear();
    Load();
    ui_->LblSyncProtection->setText(ui_->LblSyncProtection->text() +
                                    QStringLiteral(" Nový klíč platí od příštího spuštění."));
}
