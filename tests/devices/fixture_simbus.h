#pragma once

#include "SimBus.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TFT232;
class UsbBackend;


// Writes every byte through TFT232; false at the first byte not written.
bool writeBytes(TFT232& device, const QByteArray& bytes);

// Polls the device as the dispatcher does (queue status, then single bytes) until the bytes
// read end with ending or hold count bytes; gives up after a few seconds.
QByteArray readUntil(TFT232& device, const QByteArray& ending);
QByteArray readCount(TFT232& device, qsizetype count);

// What is waiting right now, without waiting for more.
QByteArray readWaiting(TFT232& device);
