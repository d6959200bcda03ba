#pragma once

#include <QString>

class TDmMain;

// What the demo needs in the data folder's database: a client with one lift, and this
// computer's lines for the simulated devices. Rows already there from an earlier demo are
// reused, so the folder can be started again and again.
namespace DemoDatabase {

inline const QString EmergencyBoard = QStringLiteral("HLV0001"); // line of call type 0
inline const QString ServiceBoard = QStringLiteral("HLV0002");   // line of call type 1
inline const QString LiftPhone = QStringLiteral("123456789");
inline const QString LiftSerial = QStringLiteral("4711");
constexpr int ModemPort = 1; // the GSM line's COM port, mapped to the simulator's terminal

// Throws std::runtime_error when the database refuses.
void prepare(TDmMain& dm, const QString& modemDevice);

} // namespace DemoDatabase
