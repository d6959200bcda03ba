#pragma once

#include <QList>
#include <QString>

#include "LineCommand.h"

// A call-back's board commands are ordinary line commands.
using CallBackCommand = LineCommand;

// Dials a lift back through the receiver board that took its call. Implemented by the receiving
// lines: find the line by the board's serial number, append the commands to its queue, mark the
// call-back pending and start the queue when the line is idle.
class CallBackTarget
{
public:
    virtual ~CallBackTarget() = default;
    // False when no line has that board (the call-back is then refused with a message).
    virtual bool QueueCallBack(const QString& deviceName,
                               const QList<CallBackCommand>& commands) = 0;
};

namespace CallBack {

// The lift's number as the board dials it: every "+" becomes "00".
QString Number(const QString& telefonniCislo);

// The four board commands that dial number, each cut to the 25 characters a command holds.
QList<CallBackCommand> Commands(const QString& number);

} // namespace CallBack
