/*
 * Lets the dispatcher pick a command for a lift and send it over a line. Prepare must run before
 * exec to set the header, the lift's number and the line. Choosing a command enables the number
 * field only for commands that need one, and enables sending once a command is chosen. Sending
 * builds the commands with LiftSmsCommands, queues them on the line and closes the dialog. A bad
 * number or a text that is too long gives a warning and leaves the dialog open.
 */
#include "TFrmLiftSms.h"

#include "ui_TFrmLiftSms.h"

#include "LiftGlobal.h"
#include "LiftSmsCommands.h"
#include "MessageBoxes.h"

TFrmLiftSms::TFrmLiftSms(std::function<void(QWidget*)> translate, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFrmLiftSms>()), translate_(std::move(translate))
{
    ui_->setupUi(this);
    // The text of the chosen item is the command name passed to build and needsNumber.
    ui_->LiBCommands->addItems(LiftSmsCommands::commandNames());
    connect(ui_->LiBCommands, &QListWidget::currentRowChanged, this,
            &TFrmLiftSms::LiBCommandsClick);
    connect(ui_->BtnSendSms, &QPushButton::clicked, this, &TFrmLiftSms::BtnSendSmsClick);
}

TFrmLiftSms::~TFrmLiftSms() = default;

void TFrmLiftSms::Prepare(const QString& header, const QString& liftNumber, TModemInfo* line)
{
    ui_->PnlHeader->setText(header);
    liftNumber_ = liftNumber;
    // Only the line's pointer is kept; it is used when sending.
    line_ = line;
}

QString TFrmLiftSms::chosenCommand() const
{
    const QListWidgetItem* item = ui_->LiBCommands->currentItem();
    return item ? item->text() : QString();
}

void TFrmLiftSms::LiBCommandsClick()
{
    const QString command = chosenCommand();
    ui_->EdtPhoneNumber->setEnabled(LiftSmsCommands::needsNumber(command));
    ui_->BtnSendSms->setEnabled(!command.isEmpty());
}

void TFrmLiftSms::BtnSendSmsClick()
{
    // Without Prepare having set a line, or without a chosen command, nothing is sent.
    if (!line_ || chosenCommand().isEmpty())
        return;
    const LiftSmsCommands::Result built =
        LiftSmsCommands::build(chosenCommand(), ui_->EdtPhoneNumber->text(), liftNumber_);
    switch (built.error) {
    case LiftSmsCommands::Error::None:
        LiftSmsCommands::queue(*line_, built.commands);
        accept();
        return;
    case LiftSmsCommands::Error::BadLiftNumber:
        ShowMessageBox(this, QMessageBox::Warning, GetMsg(1093) + liftNumber_);
        return;
    case LiftSmsCommands::Error::BadNumber:
        ShowMessageBox(this, QMessageBox::Warning, GetMsg(1094));
        // The number field gets the focus with its text selected, ready to be corrected.
        ui_->EdtPhoneNumber->setFocus();
        ui_->EdtPhoneNumber->selectAll();
        return;
    case LiftSmsCommands::Error::TooLong:
        ShowMessageBox(this, QMessageBox::Warning, GetMsg(1095));
        return;
    case LiftSmsCommands::Error::UnknownCommand:
        return;
    }
}

void TFrmLiftSms::showEvent(QShowEvent* event)
{
    // The language is compared with the last one translated, so a language change since the last
    // showing translates the dialog again.
    if (translate_ && translatedLanguage_ != LiftGlobal::CurrentLanguageId) {
        translate_(this);
        translatedLanguage_ = LiftGlobal::CurrentLanguageId;
    }
    QDialog::showEvent(event);
}
