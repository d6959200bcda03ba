/*
 * Overlay, a child of the covered window, that blocks all input to the rest of that window while
 * Lock has it shown. An event filter on the covered widget keeps its size matched to the window,
 * and QApplication::focusChanged pulls focus back into it. Between Lock and Unlock it filters
 * every application event so that the window's shortcuts are swallowed. ShowCalls and
 * ShowBoardsWaiting work at any time and hide their labels while the text is empty.
 */
#include "LockScreen.h"

#include "ui_LockScreen.h"

#include <QApplication>
#include <QEvent>

LockScreen::LockScreen(QWidget* covered)
    : QWidget(covered), ui_(std::make_unique<Ui::LockScreen>()), covered_(covered)
{
    ui_->setupUi(this);
    // Both information labels start out hidden.
    ShowCalls({}, false);
    ShowBoardsWaiting({});
    hide();
    // The resize filter stays for the screen's whole lifetime, so the geometry is already correct
    // whenever Lock shows it.
    covered_->installEventFilter(this);
    // The Enter key is swallowed: it only moves on.
    connect(ui_->EdtLoginName, &QLineEdit::returnPressed, this, &LockScreen::EdtLoginNameKeyPress);
    connect(ui_->EdtPassword, &QLineEdit::returnPressed, this, &LockScreen::EdtPasswordKeyPress);
    connect(qApp, &QApplication::focusChanged, this, &LockScreen::focusChanged);
}

LockScreen::~LockScreen() = default;

void LockScreen::Lock(const QPixmap& image, const QString& text)
{
    ui_->ImgNight->setPixmap(image);
    ui_->PnlLogoutLabel->setText(text);
    // The covered widget's rect is in its own coordinates, which are this child's parent
    // coordinates, so the screen lies exactly over the window.
    setGeometry(covered_->rect());
    show();
    raise();
    ui_->EdtLoginName->setFocus();
    // The application-wide filter exists only while locked; Unlock removes it, so the window's
    // shortcuts pass untouched the rest of the time.
    qApp->installEventFilter(this);
}

void LockScreen::Unlock()
{
    qApp->removeEventFilter(this);
    hide();
}

void LockScreen::ShowCalls(const QString& text, bool callsOpen)
{
    ui_->PnlLockCalls->setText(text);
    ui_->PnlLockCalls->setVisible(!text.isEmpty());
    // Red as an open call in the list; a quiet dark panel otherwise.
    ui_->PnlLockCalls->setStyleSheet(
        callsOpen ? QStringLiteral("QLabel { background-color: #d00000; color: white; "
                                   "font-weight: bold; font-size: 20px; }")
                  : QStringLiteral("QLabel { background-color: #303030; color: white; "
                                   "font-size: 16px; }"));
}

void LockScreen::ShowBoardsWaiting(const QString& text)
{
    ui_->PnlBoardsWaiting->setText(text);
    ui_->PnlBoardsWaiting->setVisible(!text.isEmpty());
}

void LockScreen::focusChanged(QWidget*, QWidget* now)
{
    // Tab or a click on what shows through must not reach the controls behind the screen.
    if (isVisible() && now && now->window() == covered_->window() && now != this &&
        !isAncestorOf(now))
        ui_->EdtLoginName->setFocus();
}

void LockScreen::EdtLoginNameKeyPress()
{
    ui_->EdtPassword->setFocus();
}

void LockScreen::EdtPasswordKeyPress()
{
    ui_->BtnLogin->click();
}

bool LockScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == covered_ && event->type() == QEvent::Resize)
        setGeometry(covered_->rect());
    // Shortcuts of the window (menu keys, accelerators) stay silent while it is locked.
    if (event->type() == QEvent::Shortcut && isVisible()) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        // Shortcut events can go to shortcut or action objects rather than widgets; for those, the
        // parent is taken as the owner. An action whose parent is the main window is stopped,
        // while one inside the log-in box passes.
        const QObject* owner = widget ? watched : watched->parent();
        const auto* ownerWidget = qobject_cast<const QWidget*>(owner);
        if (ownerWidget && ownerWidget->window() == covered_->window() &&
            !isAncestorOf(ownerWidget))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
