#pragma once

#include "fixture_GsmFeed.h"

#include <QObject>
#include <QSerialPort>
#include <QStringList>

// A GSM line over a real serial port: what the dispatcher's line does, without the database and
// with the next command sent at once instead of 300 ms later.
class GsmLineDriver : public QObject
{
    Q_OBJECT

public:
    explicit GsmLineDriver(const QString& pin = {});

    bool open(const QString& portName);
    // Appends; an idle queue starts at its first command, as the periodic query does.
    void queue(const QList<GsmCommand>& commands);
    // Empties the received text and queues the registration query and the listing.
    void periodicQuery();
    bool isIdle() const { return feed.commandIndex < 0; }
    QString currentCommand() const;

    GsmFeed feed;
    QSerialPort port;

private:
    void readReceived();
    void sendCurrent();
};
