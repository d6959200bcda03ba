/*
 * Connects a GsmFeed to a real QSerialPort. Each readyRead passes all bytes read to the feed. When
 * a command becomes due, it is written with CR LF on a later event-loop pass and then marked sent.
 */
#include "fixture_GsmLineDriver.h"

#include "fixture_GsmModemPort.h"

#include <QTimer>

GsmLineDriver::GsmLineDriver(const QString& pin) : feed({}, 0, pin)
{
    connect(&port, &QSerialPort::readyRead, this, &GsmLineDriver::readReceived);
}

bool GsmLineDriver::open(const QString& portName)
{
    return OpenModemPort(port, portName);
}

void GsmLineDriver::queue(const QList<GsmCommand>& commands)
{
    feed.commands.append(commands);
    // Only an idle queue is started here; a busy one reaches the appended commands through its own
    // answers.
    if (feed.commandIndex < 0 && !feed.commands.isEmpty()) {
        feed.commandIndex = 0;
        sendCurrent();
    }
}

void GsmLineDriver::periodicQuery()
{
    feed.dialogue.clearRxText();
    queue(GsmCommands::periodicQuery());
}

QString GsmLineDriver::currentCommand() const
{
    return isIdle() ? QString() : feed.commands.value(feed.commandIndex).Command;
}

void GsmLineDriver::readReceived()
{
    // Deferred with a zero timer, so the write happens after this read handler has returned.
    if (feed.feed(port.readAll()))
        QTimer::singleShot(0, this, &GsmLineDriver::sendCurrent);
}

void GsmLineDriver::sendCurrent()
{
    if (isIdle())
        return;
    // Written before send() marks it sent, so only text read after this point can answer it.
    port.write(currentCommand().toUtf8() + "\r\n");
    feed.send();
}
