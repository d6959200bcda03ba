/*
 * Catches anything thrown while Qt delivers an event, shows its text in a critical message box
 * over the active window, and reports the event as unhandled.
 */
#include "ReportsApplication.h"

#include "MessageBoxes.h"

#include <exception>

bool ReportsApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowMessageBox(activeWindow(), QMessageBox::Critical, QString::fromUtf8(error.what()));
    } catch (...) {
        ShowMessageBox(activeWindow(), QMessageBox::Critical, QStringLiteral("Unknown error"));
    }
    return false;
}
