#pragma once

#include "CallActions.h"
#include "CallRescue.h"

#include <QDateTime>
#include <QDialog>

#include <memory>

namespace Ui {
class TFrmCallStep;
}

// One step of a call's rescue as the operator states it: when it happened and, for the
// technician, whom (typed, or the lift's client chosen) and whether he gets an SMS. "Zapsat"
// closes only with a time between the call's arrival and now and, for the technician, a name
// and a plain telephone number; otherwise it says what is wrong and stays open.
class TFrmCallStep : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmCallStep(QWidget* parent = nullptr);
    ~TFrmCallStep() override;

    Ui::TFrmCallStep* ui() const { return ui_.get(); }

    // The step, the call as the question names it, its arrival and now (the range of the
    // time), the client offered as technician, whether an SMS can be sent and whether the step
    // is recorded already (then this entry corrects it).
    void Prepare(CallActions::Action step, const QString& call, const QDateTime& received,
                 const QDateTime& now, const CallRescue::Contact& client, bool smsPossible,
                 bool correcting);

    QDateTime stepTime() const;
    QString technicianName() const;
    QString technicianPhone() const;
    bool sendSms() const;

    void BtnStepOkClick();

private:
    void CmBTechnicianActivated(int index);
    void initConnections();

    std::unique_ptr<Ui::TFrmCallStep> ui_;
    CallActions::Action step_ = CallActions::Action::PassengersFreed;
    QDateTime received_;
    QDateTime now_;
};
