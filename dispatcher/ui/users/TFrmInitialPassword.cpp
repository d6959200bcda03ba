/*
 * Modal dialog for replacing the administrator's initial password during log-in.
 * ChangeInitialPassword returns 0 on success, or a message number that is shown in the dialog,
 * which then stays open. Ask wraps exec and calls CancelPasswordChange whenever the dialog ends
 * without being accepted.
 */
#include "TFrmInitialPassword.h"

#include "ui_TFrmInitialPassword.h"

#include "LiftGlobal.h"
#include "UserSession.h"

TFrmInitialPassword::TFrmInitialPassword(UserSession& session, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFrmInitialPassword>()), session_(session)
{
    ui_->setupUi(this);
    ui_->LblInitialPassword->setText(GetMsg(1073));
    connect(ui_->BtnPswPost, &QPushButton::clicked, this, &TFrmInitialPassword::BtnPswPostClick);
    connect(ui_->BtnPswCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmInitialPassword::~TFrmInitialPassword() = default;

void TFrmInitialPassword::BtnPswPostClick()
{
    ui_->LblPswError->clear();
    // Both typed passwords are passed as they are; the session decides whether they match and are
    // acceptable.
    const int message =
        session_.ChangeInitialPassword(ui_->EdtNewPsw->text(), ui_->EdtRetypePsw->text());
    if (message == 0) {
        accept();
        return;
    }
    ui_->LblPswError->setText(GetMsg(message));
    // Both edits are emptied after a refusal, so the next attempt starts with a fresh pair.
    ui_->EdtNewPsw->clear();
    ui_->EdtRetypePsw->clear();
    ui_->EdtNewPsw->setFocus();
}

bool TFrmInitialPassword::Ask(UserSession& session, QWidget* parent)
{
    TFrmInitialPassword dialog(session, parent);
    dialog.setObjectName(QStringLiteral("TFrmInitialPassword"));
    if (dialog.exec() == QDialog::Accepted)
        return true;
    // This path is reached by Storno and also by closing the dialog in any other way.
    session.CancelPasswordChange();
    return false;
}
