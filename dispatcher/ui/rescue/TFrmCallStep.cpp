/*
 * Dialog in which the operator records one rescue step of a call. Prepare stores the step and the
 * allowed time range in members, and BtnStepOkClick later checks against them, so Prepare must run
 * before the dialog is shown. The operator edits the time and, for the TechnicianDispatched step
 * only, the technician's name, telephone and SMS choice. Once the dialog is accepted, the caller
 * reads the result through stepTime, technicianName, technicianPhone and sendSms.
 */
#include "TFrmCallStep.h"

#include "ui_TFrmCallStep.h"

#include "LiftGlobal.h"
#include "LiftSmsCommands.h"
#include "MessageBoxes.h"

TFrmCallStep::TFrmCallStep(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFrmCallStep>())
{
    ui_->setupUi(this);
    initConnections();
}

TFrmCallStep::~TFrmCallStep() = default;

void TFrmCallStep::initConnections()
{
    connect(ui_->BtnStepOk, &QPushButton::clicked, this, &TFrmCallStep::BtnStepOkClick);
    connect(ui_->BtnStepCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only when the user picks an item, not when the name is typed or when Prepare
    // resets the index, so a typed name leaves the telephone edit as the user wrote it.
    connect(ui_->CmBTechnician, &QComboBox::activated, this, &TFrmCallStep::CmBTechnicianActivated);
}

void TFrmCallStep::Prepare(CallActions::Action step, const QString& call, const QDateTime& received,
                           const QDateTime& now, const CallRescue::Contact& client,
                           bool smsPossible, bool correcting)
{
    step_ = step;
    received_ = received;
    now_ = now;
    QString header = CallActions::actionCaption(CallActions::actionText(step));
    if (step == CallActions::Action::AlarmEnded)
        header += QStringLiteral("\n") + GetMsg(1223);
    ui_->PnlStepHeader->setText(header);
    ui_->PnlStepCall->setText(call);
    // The time can only be chosen between the call's arrival and now, and it starts at now, so the
    // usual case is a plain confirmation.
    ui_->DtpStepTime->setDateTimeRange(received, now);
    ui_->DtpStepTime->setDateTime(now);
    const bool technician = step == CallActions::Action::TechnicianDispatched;
    // The five technician controls share one visibility: they appear together for
    // TechnicianDispatched and are hidden for every other step.
    for (QWidget* widget :
         {static_cast<QWidget*>(ui_->LblTechnician), static_cast<QWidget*>(ui_->CmBTechnician),
          static_cast<QWidget*>(ui_->LblTechnicianPhone),
          static_cast<QWidget*>(ui_->EdtTechnicianPhone),
          static_cast<QWidget*>(ui_->ChBTechnicianSms)})
        widget->setVisible(technician);
    ui_->CmBTechnician->clear();
    // A client is offered only when it has a name; its telephone rides along as the item's data,
    // which CmBTechnicianActivated copies into the phone edit.
    if (!client.name.isEmpty())
        ui_->CmBTechnician->addItem(client.name, client.telephone);
    // Nothing is preselected and the edit text is emptied, so technicianName stays empty until the
    // operator types or picks a name.
    ui_->CmBTechnician->setCurrentIndex(-1);
    ui_->CmBTechnician->setEditText({});
    ui_->EdtTechnicianPhone->clear();
    ui_->ChBTechnicianSms->setChecked(false);
    // When no SMS can be sent the box is disabled, and sendSms then returns false even if the box
    // is checked.
    ui_->ChBTechnicianSms->setEnabled(smsPossible);
    ui_->PnlStepCorrection->setText(GetMsg(1220));
    ui_->PnlStepCorrection->setVisible(correcting);
}

void TFrmCallStep::CmBTechnicianActivated(int index)
{
    // The client chosen brings its telephone number.
    ui_->EdtTechnicianPhone->setText(ui_->CmBTechnician->itemData(index).toString());
}

QDateTime TFrmCallStep::stepTime() const
{
    return ui_->DtpStepTime->dateTime();
}

QString TFrmCallStep::technicianName() const
{
    return ui_->CmBTechnician->currentText().trimmed();
}

QString TFrmCallStep::technicianPhone() const
{
    return ui_->EdtTechnicianPhone->text().trimmed();
}

bool TFrmCallStep::sendSms() const
{
    return ui_->ChBTechnicianSms->isEnabled() && ui_->ChBTechnicianSms->isChecked();
}

void TFrmCallStep::BtnStepOkClick()
{
    QString problem;
    // The edit keeps whole seconds; the call's arrival may carry a fraction of one.
    const QDateTime time = stepTime();
    // The checks run in order: time, then name, then telephone, and only the first failure is
    // reported. Example: the call arrived at 10:00:00.600 and the edit shows 10:00:00; adding a
    // second gives 10:00:01, which is not before the arrival, so the time is accepted. An edit of
    // 09:59:59 becomes 10:00:00, which is before 10:00:00.600, so it is refused.
    if (time.addSecs(1) < received_ || time > now_)
        problem = GetMsg(1219);
    else if (step_ == CallActions::Action::TechnicianDispatched && technicianName().isEmpty())
        problem = GetMsg(1214);
    else if (step_ == CallActions::Action::TechnicianDispatched &&
             !LiftSmsCommands::isPlausibleNumber(technicianPhone()))
        problem = GetMsg(1215);
    if (!problem.isEmpty()) {
        ShowMessageBox(this, QMessageBox::Warning, problem);
        // The dialog stays open with everything the operator entered.
        return;
    }
    accept();
}
