/*
 * Panel for the support mail address, subject and body, each stored as a setting through the data
 * module when its edit is left after a change, plus a button that opens a mail draft built from
 * the three texts. Load fills the edits and clears their modified flags, so loading alone writes
 * nothing back. The body is a plain text edit with no editingFinished signal, so its exit is
 * caught through the event filter on focus-out. Sending uses the texts as they stand in the edits,
 * whether or not they have been stored.
 */
#include "SupportMailPanel.h"

#include "ui_SupportMailPanel.h"

#include "SupportMail.h"
#include "TDmMain.h"

#include <QDesktopServices>
#include <QEvent>

SupportMailPanel::SupportMailPanel(TDmMain& dataModule, QWidget* parent)
    : QGroupBox(parent), ui_(std::make_unique<Ui::SupportMailPanel>()), dm_(dataModule)
{
    ui_->setupUi(this);
    connect(ui_->EdtEmailTo, &QLineEdit::editingFinished, this, &SupportMailPanel::EdtEmailToExit);
    // This uses textChanged rather than editingFinished, so the button panel appears or disappears
    // while the address is being typed.
    connect(ui_->EdtEmailTo, &QLineEdit::textChanged, this, &SupportMailPanel::showPanel);
    connect(ui_->EdtEmailSubject, &QLineEdit::editingFinished, this,
            &SupportMailPanel::EdtEmailSubjectExit);
    connect(ui_->BitBtnEmail, &QPushButton::clicked, this, &SupportMailPanel::BitBtnEmailClick);
    ui_->MemEmailBody->installEventFilter(this);
}

SupportMailPanel::~SupportMailPanel() = default;

void SupportMailPanel::Load()
{
    const SupportMail::Texts texts = SupportMail::load(dm_);
    ui_->EdtEmailTo->setText(texts.address);
    ui_->EdtEmailTo->setModified(false);
    ui_->EdtEmailSubject->setText(texts.subject);
    ui_->EdtEmailSubject->setModified(false);
    ui_->MemEmailBody->setPlainText(texts.body);
    // All three flags are cleared after filling, so the exit handlers react only to changes the
    // user makes.
    ui_->MemEmailBody->document()->setModified(false);
    showPanel();
}

void SupportMailPanel::showPanel()
{
    // An address made only of whitespace counts as no address and hides the button panel.
    ui_->PnlEmail->setVisible(!ui_->EdtEmailTo->text().trimmed().isEmpty());
}

// Each text is stored only when it was changed; a refused write leaves it marked changed, so
// the next exit tries again, and the error goes on to the general handler.
void SupportMailPanel::EdtEmailToExit()
{
    if (!ui_->EdtEmailTo->isModified())
        return;
    dm_.SetSetting(QLatin1String(SupportMail::AddressSetting), ui_->EdtEmailTo->text());
    ui_->EdtEmailTo->setModified(false);
}

void SupportMailPanel::EdtEmailSubjectExit()
{
    if (!ui_->EdtEmailSubject->isModified())
        return;
    dm_.SetSetting(QLatin1String(SupportMail::SubjectSetting), ui_->EdtEmailSubject->text());
    ui_->EdtEmailSubject->setModified(false);
}

void SupportMailPanel::MemEmailBodyExit()
{
    if (!ui_->MemEmailBody->document()->isModified())
        return;
    dm_.SetSetting(QLatin1String(SupportMail::BodySetting), ui_->MemEmailBody->toPlainText());
    ui_->MemEmailBody->document()->setModified(false);
}

bool SupportMailPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only the body's focus-out triggers storing. The event is still passed on and never
    // swallowed, so the edit handles losing focus normally.
    if (watched == ui_->MemEmailBody && event->type() == QEvent::FocusOut)
        MemEmailBodyExit();
    return QGroupBox::eventFilter(watched, event);
}

void SupportMailPanel::BitBtnEmailClick()
{
    SendSupportMail();
}

void SupportMailPanel::SendSupportMail()
{
    // The draft is built from the current text of the edits, not from the stored settings, and is
    // handed to the desktop to open.
    QDesktopServices::openUrl(SupportMail::mailUrl(
        {ui_->EdtEmailTo->text(), ui_->EdtEmailSubject->text(), ui_->MemEmailBody->toPlainText()}));
}
