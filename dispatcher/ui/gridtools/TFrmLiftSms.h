#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class TModemInfo;

namespace Ui {
class TFrmLiftSms;
}

// The dialog "Odeslání SMS": one command to a lift's communicator, sent as an SMS through a
// GSM modem line. The MASTER and TEST commands carry a telephone number typed here.
class TFrmLiftSms : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmLiftSms(std::function<void(QWidget*)> translate, QWidget* parent = nullptr);
    ~TFrmLiftSms() override;

    Ui::TFrmLiftSms* ui() const { return ui_.get(); }

    // The lift (header text, its telephone number) and the line that will send; the caller
    // then shows the dialog modally.
    void Prepare(const QString& header, const QString& liftNumber, TModemInfo* line);

    // "Poslat SMS": queues the three commands on the line and closes, or says what is wrong
    // and queues nothing.
    void BtnSendSmsClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LiBCommandsClick();
    QString chosenCommand() const;

    std::unique_ptr<Ui::TFrmLiftSms> ui_;
    std::function<void(QWidget*)> translate_;
    int translatedLanguage_ = -1;
    QString liftNumber_;
    TModemInfo* line_ = nullptr;
};
