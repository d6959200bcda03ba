/*
 * Makes sure the demo's rows exist in the main database, reusing any rows it finds. prepare looks
 * up or inserts the client, then a lift for that client, then three lines of this computer: two
 * boards found by device name and one modem found by COM port. Last, it stores the modem's device
 * path under that port's setting. Each ensure step first selects by a key and inserts only when
 * nothing is found, so running it again on the same database adds no duplicates.
 */
#include "DemoDatabase.h"

#include "LiftGlobal.h"
#include "TDmMain.h"

#include <QSqlQuery>

namespace {

// Looks the client up by firm name. When it is absent, the row is inserted and its id is read back
// with the same query, so the id returned is the one the database assigned.
int ensureClient(TDmMain& dm)
{
    const QString firm = QStringLiteral("Demo Výtahy s.r.o.");
    const QString find = QStringLiteral("SELECT IdKlient FROM Klienti WHERE Firma = ?");
    if (const QVariant id = dm.SelectValue(find, {firm}); id.isValid())
        return id.toInt();
    dm.ExecuteSql(QStringLiteral("INSERT INTO Klienti (Firma, Ulice, Obec, Psc, Telefon) VALUES "
                                 "(?, 'Lipová 12', 'Brno', '60200', '+420 541 000 111')"),
                  {firm});
    return dm.SelectValue(find, {firm}).toInt();
}

void ensureLift(TDmMain& dm, int client)
{
    // A lift counts only while Ukonceno is NULL; a lift with this serial that has ended leads to a
    // new row.
    const QVariant lift = dm.SelectValue(QStringLiteral("SELECT IdMobil FROM Mobily WHERE VyrobniCislo = ? AND Ukonceno IS NULL"),
        {DemoDatabase::LiftSerial});
    if (lift.isValid())
        return;
    dm.ExecuteSql(
        QStringLiteral("INSERT INTO Mobily (IdKlient, TelefonniCislo, VyrobniCislo, Ulice, "
                       "Obec, TypVytahu, TypKomunikatoru) VALUES (?, ?, ?, 'Lipová 12', "
                       "'Brno', 'Osobní 630 kg', 'Halvox GSM')"),
        {client, DemoDatabase::LiftPhone, DemoDatabase::LiftSerial});
}

// The line of this computer with that device (a board) or port (a modem), made or brought to
// the demo's settings.
void ensureLine(TDmMain& dm, const QString& name, const QString& device, int port, int typeCall)
{
    const QString computer = LiftGlobal::LocalComputerName;
    // Boards are matched by DeviceName. The modem is matched by ComPort, but only among rows whose
    // DeviceName is NULL or empty, so a board row on the same port never matches. Rows marked
    // Deleted are skipped.
    const QVariant id = dm.SelectValue(device.isEmpty()
            ? QStringLiteral(
                  "SELECT IdModem FROM Modemy WHERE ComputerName = ? AND ComPort = ? AND "
                  "COALESCE(DeviceName, '') = '' AND Deleted <> TRUE")
            : QStringLiteral("SELECT IdModem FROM Modemy WHERE ComputerName = ? AND DeviceName = ? "
                             "AND Deleted <> TRUE"),
        {computer, device.isEmpty() ? QVariant(port) : QVariant(device)});
    // The order matches the placeholders of both the UPDATE and the INSERT, and the id or the
    // computer name is appended as the last parameter. The modem line passes an empty device, the
    // boards pass port 0.
    const QVariantList values{name, typeCall, port, device};
    // An existing row gets only its name, call type, port and device rewritten; its serial
    // settings stay as they are.
    if (id.isValid()) {
        dm.ExecuteSql(QStringLiteral("UPDATE Modemy SET ModemName = ?, TypeCall = ?, ComPort = ?, "
                                     "DeviceName = ? WHERE IdModem = ?"),
                      values + QVariantList{id});
        return;
    }
    // A new row gets fixed serial settings of 9600 baud, 8 data bits and 1 stop bit, plus the
    // other constants in the VALUES list.
    dm.ExecuteSql(
        QStringLiteral("INSERT INTO Modemy (ModemName, TypeCall, ComPort, DeviceName, "
                       "ComputerName, LengthRinging, Baud, DataBits, StopBits, Parity, "
                       "IntervalSms, Pin) VALUES (?, ?, ?, ?, ?, 6, 9600, 8, 1, 0, 10, '')"),
        values + QVariantList{computer});
}

} // namespace

void DemoDatabase::prepare(TDmMain& dm, const QString& modemDevice)
{
    ensureLift(dm, ensureClient(dm));
    ensureLine(dm, QStringLiteral("Deska nouze"), EmergencyBoard, 0, 0);
    ensureLine(dm, QStringLiteral("Deska servis"), ServiceBoard, 0, 1);
    ensureLine(dm, QStringLiteral("GSM demo"), QString(), ModemPort, 2);
    // The key is built from the port number, so ModemPort 1 gives the setting "COM1".
    dm.SetSetting(QStringLiteral("COM%1").arg(ModemPort), modemDevice);
}
