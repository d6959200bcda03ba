#pragma once

#include <QMessageBox>

#include <functional>

class QWidget;

// The message boxes of the windows go through one function, so that a test can read and
// answer them without a modal loop.
using MessageBoxHandler = std::function<QMessageBox::StandardButton(
    QWidget* parent, QMessageBox::Icon icon, const QString& text,
    QMessageBox::StandardButtons buttons)>;

// Shows a modal box with the program's name as its title and returns the button pressed.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Replaces the box with handler (none: the real box again); returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
