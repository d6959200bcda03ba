#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// One event text on its way to the dispatcher's event list.
struct TStringPacket
{
    QString text;
};

using StringPacketHandler = std::function<void(std::unique_ptr<TStringPacket>)>;

// The main window registers where event lines go; context is the receiving object, whose
// thread runs the handler.
void SetStringPacketReceiver(QObject* context, StringPacketHandler handler);

// Hands a copy of the text to the receiver through its event queue and returns at once; the
// line appears after the current handler has finished. Without a receiver the text is dropped.
void PostStringPacket(const QString& text);
