/*
 * Sets up a simulated bus with four devices, opens a link on a board by its serial, polls a
 * condition while events run, and routes message boxes to a handler for as long as a
 * MessageCatcher lives.
 */
#include "fixture_ParvelDesk.h"

#include "MessageBoxes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QWidget>

// The devices are listed on the bus in the order these calls add them.
ParvelDesk::ParvelDesk()
{
    simulator().addDevice(OddSerial, BoardSimulator::BoardDescription);
    simulator().addBoard(Board1);
    simulator().addDevice(OtherSerial, OtherDescription);
    simulator().addBoard(Board2);
}

bool ParvelDesk::open(ParvelLink& link, const QString& serial)
{
    link.FindDevices();
    link.CountBoards();
    // indexOf gives -1 for a serial that is not listed, so open returns false without calling
    // OpenLink.
    link.SelIndex = int(link.Serials.indexOf(serial));
    return link.SelIndex >= 0 && link.OpenLink(nullptr) == ParvelLink::OpenFailure::None;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // qWait runs the event loop between polls, so timers and signals can make the condition
        // true.
        QTest::qWait(5);
    }
    return true;
}

MessageCatcher::MessageCatcher()
{
    SetMessageBoxHandler(
        [this](QWidget*, QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            // The lambda reads answer each time it is called, so a new answer applies to the next
            // box.
            texts << text;
            return answer;
        });
}

MessageCatcher::~MessageCatcher()
{
    SetMessageBoxHandler({});
}

void screenshot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("PARVEL_SCREENSHOTS");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
