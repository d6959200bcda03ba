#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm3;
}
class ParvelLink;
class TForm1;
class TForm2;
class TForm4;
class TForm5;
class TForm6;

// The main window: the search for boards, the choice of one, the link, and the buttons that
// open the four service windows modally.
class TForm3 : public QWidget
{
    Q_OBJECT

public:
    struct Windows
    {
        TForm1* terminal = nullptr;
        TForm2* firmware = nullptr;
        TForm4* choice = nullptr;
        TForm5* recorder = nullptr;
        TForm6* parameters = nullptr;
    };

    explicit TForm3(ParvelLink& link, QWidget* parent = nullptr);
    ~TForm3() override;

    void setWindows(const Windows& windows) { m_windows = windows; }
    Ui::TForm3* ui() const { return m_ui.get(); }

    // Whether a sound output exists; tests and machines without one replace it.
    static void setAudioOutputCheck(bool (*check)());

    void Button5Click(); // Select device
    void Button6Click(); // Set parameters
    void Button1Click(); // Communicator
    void Button2Click(); // Message recorder
    void Button3Click(); // Firmware

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initConnections();
    void FormShow();
    void showStatusAfterFailure();
    void setFunctionButtonsEnabled(bool enabled);
    void setStatus(const QString& text, bool big);

    std::unique_ptr<Ui::TForm3> m_ui;
    ParvelLink& m_link;
    Windows m_windows;
};
