#pragma once

#include "ParvelLink.h"
#include "SimBus.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

// A technician's desk on the simulated bus: two boards, a converter of another kind and a
// "Halvox" device whose serial lacks the board prefix, in that listing order.
struct ParvelDesk
{
    static inline const QString Board1 = QStringLiteral("HLV0001");
    static inline const QString Board2 = QStringLiteral("HLV0002");
    static inline const QString OtherSerial = QStringLiteral("FT7Q2X9A");
    static inline const QString OtherDescription = QStringLiteral("FT232R USB UART");
    static inline const QString OddSerial = QStringLiteral("XYZ0001");

    ParvelDesk();

    BoardSimulator& simulator() { return bus.simulator(); }
    // The link opened on a board as "Select device" opens it.
    bool open(ParvelLink& link, const QString& serial);

    SimBus bus;
};

// Polls until the condition holds or a few seconds have passed.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Message boxes of the windows read instead of shown, each answered with answer, for as long
// as the object lives.
struct MessageCatcher
{
    MessageCatcher();
    ~MessageCatcher();

    QStringList texts;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

// PARVEL_SCREENSHOTS=DIR keeps a picture of the window there as NAME.png.
void screenshot(QWidget& window, const QString& name);
