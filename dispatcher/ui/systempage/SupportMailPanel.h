#pragma once

#include <QGroupBox>

#include <memory>

class TDmMain;

namespace Ui {
class SupportMailPanel;
}

// "Email podpora" of the settings page "System": the support address, subject and text, each
// stored as this computer's setting named after its field when it loses the focus changed, and
// the button "Podpora" (shown while there is an address) that opens the user's mail program.
class SupportMailPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit SupportMailPanel(TDmMain& dataModule, QWidget* parent = nullptr);
    ~SupportMailPanel() override;

    Ui::SupportMailPanel* ui() const { return ui_.get(); }

    // Reads the three settings (an address never stored is the default support address).
    void Load();

    // Handlers, public so that a test drives them as the window does.
    void EdtEmailToExit();
    void EdtEmailSubjectExit();
    void MemEmailBodyExit();
    void BitBtnEmailClick();
    void SendSupportMail();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPanel();

    std::unique_ptr<Ui::SupportMailPanel> ui_;
    TDmMain& dm_;
};
