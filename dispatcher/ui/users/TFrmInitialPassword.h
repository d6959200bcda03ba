#pragma once

#include <QDialog>

#include <memory>

class UserSession;

namespace Ui {
class TFrmInitialPassword;
}

// Asked at the log-in with the administrator's initial password: the new password twice.
// "Zapsat" stores it through the session, which then completes the log-in; a refused one is
// said in the dialog, which stays. "Storno" gives the log-in up.
class TFrmInitialPassword : public QDialog
{
    Q_OBJECT

public:
    TFrmInitialPassword(UserSession& session, QWidget* parent = nullptr);
    ~TFrmInitialPassword() override;

    Ui::TFrmInitialPassword* ui() const { return ui_.get(); }

    void BtnPswPostClick();

    // Shows the dialog modally; true when the password was changed and the user is logged in.
    static bool Ask(UserSession& session, QWidget* parent);

private:
    std::unique_ptr<Ui::TFrmInitialPassword> ui_;
    UserSession& session_;
};
