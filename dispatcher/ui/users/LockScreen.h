#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class LockScreen;
}

// The lock screen PnlLogout: over the whole window, from back to front, the window's image as
// it was when locked (ImgNight), a silver cross hatch (ShapeNight), the label PnlLogoutLabel and
// the log-in box PnlLogin. While it is shown the window behind it takes no input: the mouse
// meets the screen, the keyboard focus cannot leave it and shortcuts do not fire. The picture is
// still, but PnlLockCalls over it is not: it shows the open emergency calls as they arrive.
class LockScreen : public QWidget
{
    Q_OBJECT

public:
    // covered: the window whose whole area the screen covers.
    explicit LockScreen(QWidget* covered);
    ~LockScreen() override;

    Ui::LockScreen* ui() const { return ui_.get(); }

    // Shows the screen in front of everything with that text over the image.
    void Lock(const QPixmap& image, const QString& text);
    void Unlock();

    // The open emergency calls over the picture: the text, red while calls are open.
    void ShowCalls(const QString& text, bool callsOpen);

    // New boards that wait for a user who may configure lines; empty hides the text.
    void ShowBoardsWaiting(const QString& text);

    // Enter in EdtLoginName moves on to EdtPassword; Enter in EdtPassword presses BtnLogin.
    void EdtLoginNameKeyPress();
    void EdtPasswordKeyPress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QWidget* old, QWidget* now);

    std::unique_ptr<Ui::LockScreen> ui_;
    QWidget* covered_;
};
