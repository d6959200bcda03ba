/*
 * Routes message boxes through one installable handler, falling back to a real modal box titled
 * with the program's display name.
 */
#include "MessageBoxes.h"

#include <QGuiApplication>

#include <utility>

namespace {
// A function-local static, created on first use; while it is empty, the real box is shown.
MessageBoxHandler& installedHandler()
{
    static MessageBoxHandler handler;
    return handler;
}
} // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons)
{
    if (installedHandler())
        return installedHandler()(parent, icon, text, buttons);
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, buttons, parent);
    return QMessageBox::StandardButton(box.exec());
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(installedHandler(), std::move(handler));
}
