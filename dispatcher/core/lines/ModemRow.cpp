/*
 * Copies one Modemy record into a ModemRow by column name. Texts go through toString; numbers go
 * through number, which keeps a null column null and otherwise converts it to int. A row loaded
 * and saved again therefore writes its empty columns back empty.
 */
#include "ModemRow.h"

ModemRow ModemRow::fromRecord(const QSqlRecord& record)
{
    auto value = [&record](const char* name) { return record.value(QLatin1String(name)); };
    auto number = [&value](const char* name) {
        const QVariant field = value(name);
        // A non-numeric value converts to 0, not null.
        return field.isNull() ? QVariant() : QVariant(field.toInt());
    };
    ModemRow row;
    row.IdModem = number("IdModem");
    row.ComputerName = value("ComputerName").toString();
    row.ModemName = value("ModemName").toString();
    row.PhoneNumber = value("PhoneNumber").toString();
    row.TypeCall = number("TypeCall");
    row.DstComputer = value("DstComputer").toString();
    row.ComPort = number("ComPort");
    row.Baud = number("Baud");
    row.DataBits = number("DataBits");
    row.StopBits = number("StopBits");
    row.Parity = number("Parity");
    row.Pin = value("Pin").toString();
    row.IntervalSms = number("IntervalSms");
    row.DeviceName = value("DeviceName").toString();
    row.LengthRinging = number("LengthRinging");
    return row;
}
