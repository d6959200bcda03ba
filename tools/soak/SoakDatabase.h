#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TDmMain;

// The soak run's rows in the shared database: lifts, one emergency board line per workstation,
// a service board and the GSM modem on the first, an operator; and, read back, the calls
// stored.
namespace SoakDatabase {

constexpr int LiftCount = 40;
inline const QString OperatorLogin = QStringLiteral("soak");
inline const QString OperatorPassword = QStringLiteral("Soak-2026");
inline const QString ServiceBoard = QStringLiteral("HLV0099");
constexpr int ModemPort = 1;

QString liftPhone(int lift);             // national number, 9 digits
QString liftSerial(int lift);            // as the lift's communicator reports it
QString emergencyBoard(int workstation); // HLV0001… for PC1…

// Writes what the run needs; computers are PC1…PCn, the first holds the service board and the
// modem on modemDevice. Throws std::runtime_error when the database refuses.
void prepare(TDmMain& dm, int workstations, const QString& modemDevice);

// A centre's history before the run: calls resolved in the 30 days before `before`, with a fifth
// as many service calls and a tenth as many error messages, on the run's lifts and lines. The
// lists are then as long from the first minute as on any later day.
void addHistory(TDmMain& dm, int calls, const QDateTime& before);

struct StoredRow
{
    QString table; // Volani, Services or Errors
    qint64 key = 0;
    int lift = -1;     // index of the lift, -1 when no lift matched
    QString where;     // the board it came on, or "SIM"
    qint64 timeMs = 0; // time of receipt, wall clock ms since 1970
};

// Every call, service call and error message stored since sinceMs (wall clock ms since 1970),
// oldest first per table. Throws std::runtime_error when the read fails.
QList<StoredRow> readRows(TDmMain& dm, qint64 sinceMs);

// Entries waiting in the journals and records set aside, by file name, of the data folders.
QStringList leftInJournals(const QStringList& dataFolders);

} // namespace SoakDatabase
