/*
 * Keeps a single receiver; each post queues a call to its handler in the context's thread, and
 * posts are dropped while no receiver is set.
 */
#include "StringPacket.h"

#include <QMetaObject>
#include <QPointer>

namespace {
QPointer<QObject> receiverContext;
StringPacketHandler receiverHandler;
} // namespace

void SetStringPacketReceiver(QObject* context, StringPacketHandler handler)
{
    receiverContext = context;
    receiverHandler = std::move(handler);
}

void PostStringPacket(const QString& text)
{
    if (!receiverContext || !receiverHandler)
        return;
    // The handler is copied at post time, so a later receiver change does not affect queued
    // packets, and Qt drops the call if the context dies first.
    QMetaObject::invokeMethod(
        receiverContext.data(),
        [handler = receiverHandler, text] { handler(std::make_unique<TStringPacket>(TStringPacket{text})); },
        Qt::QueuedConnection);
}
