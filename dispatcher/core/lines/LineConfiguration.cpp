/*
 * Checks and stores this computer's line rows and a board's option settings through the main
 * connection. CheckRow applies the dialog's checks in order, normalises the row as it goes, and
 * asks LineOnPort or LineWithDevice (both built on firstModemName) and PortExists. PortExists
 * first consults the running lines and only then tries the port. SaveRow then updates the row by
 * IdModem, or inserts it and records the new id. LoadOptions and StoreOptions share
 * optionSettings, which reads every setting named "<device>|…"; failed queries throw
 * std::runtime_error.
 */
#include "LineConfiguration.h"

#include "LiftGlobal.h"
#include "TDmMain.h"
#include "TModems.h"

#include <QSerialPort>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {
// Stored option values; reading compares them ignoring case, so "true" also enables an option.
const QString trueText = QStringLiteral("TRUE");
const QString falseText = QStringLiteral("FALSE");

// A number column: null stays null so that the row keeps it empty.
QVariant numberOrNull(const QVariant& value)
{
    // A null column becomes a null value typed as int, so the bound parameter writes NULL rather
    // than 0. Any other value is converted to int.
    return value.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(value.toInt());
}

QString optionKey(const QString& deviceName, const LineOption& option)
{
    // For example, device "<device>" and option AT@GLW1 give "<device>|AT@GLW1", the VariableName
    // searched and written for that option.
    return deviceName + QLatin1Char('|') + option.Command;
}
} // namespace

LineConfiguration::LineConfiguration(TDmMain& dataModule, const TModems& lines)
    : dm_(dataModule), lines_(lines)
{
}

// Stops at the first failing check and returns its field and message; an empty message means the
// row passed. The row is edited in place even when the check refuses.
LineConfiguration::Refusal LineConfiguration::CheckRow(ModemRow& row, bool serialLine,
                                                       const QString& portText,
                                                       const Origin& origin)
{
    row.ModemName = row.ModemName.trimmed();
    if (row.ModemName.isEmpty())
        return {Field::ModemName, GetMsg(1015)};
    // A null TypeCall becomes -1, so an unset type is refused like an out-of-range one; only 0, 1
    // and 2 pass.
    const int typeCall = row.TypeCall.isNull() ? -1 : row.TypeCall.toInt();
    if (typeCall < 0 || typeCall > 2)
        return {Field::TypeCall, GetMsg(1022)};
    if (serialLine) {
        bool isNumber = false;
        // Non-numeric port text becomes 0, so "abc" is refused below as no port.
        int port = portText.trimmed().toInt(&isNumber);
        if (!isNumber)
            port = 0;
        // The port is written into the row before the type check, so a refused row still carries
        // what was typed.
        row.ComPort = port;
        // A serial line accepts only type 2.
        if (typeCall == 0 || typeCall == 1)
            return {Field::TypeCall, GetMsg(1032)};
        if (port <= 0)
            return {Field::ComPort, GetMsg(1016)};
        // A line that keeps its own port is not checked against itself; only a new line or a
        // changed port looks for another owner.
        if (origin.IsNewLine || port != origin.OrigComPort) {
            const QString user = LineOnPort(port);
            // Null means no other line holds the port. An empty name still counts as an owner and
            // refuses.
            if (!user.isNull()) {
                return {Field::ComPort, GetMsg(1013) + QString::number(port) + GetMsg(1017) +
                                            QLatin1Char(' ') + user};
            }
        }
        // Existence is tested only after the ownership check, so a port held by another line
        // reports that line rather than a failed opening.
        if (!PortExists(port))
            return {Field::ComPort, GetMsg(1013) + QString::number(port) + GetMsg(1014)};
        // A serial line with a device name would be taken for a board and never opened.
        row.DeviceName.clear();
    } else {
        row.DeviceName = row.DeviceName.trimmed();
        if (row.DeviceName.isEmpty())
            return {Field::DeviceName, GetMsg(1019)};
        // Renaming only the letter case keeps the board's own device name and is not checked
        // against itself.
        if (row.DeviceName.compare(origin.OrigDeviceName, Qt::CaseInsensitive) != 0) {
            const QString user = LineWithDevice(row.DeviceName);
            if (!user.isNull()) {
                return {Field::DeviceName, GetMsg(1020) + QLatin1Char(' ') + row.DeviceName +
                                               GetMsg(1021) + QLatin1Char(' ') + user};
            }
        }
        // A board stores port 0, so it is never found by LineOnPort.
        row.ComPort = 0;
    }
    return {};
}

QString LineConfiguration::firstModemName(const QString& condition, const QVariant& value)
{
    QSqlQuery query(dm_.ADOConnMain());
    // The condition is spliced between the computer-name test and the Deleted filter, so its
    // single placeholder is bound second, after the computer name.
    query.prepare(QStringLiteral("SELECT * FROM Modemy WHERE UPPER(ComputerName) = UPPER(?) AND ") +
                  condition + QStringLiteral(" AND Deleted <> TRUE"));
    query.addBindValue(LiftGlobal::LocalComputerName);
    query.addBindValue(value);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    // No row gives a null QString, which callers read as "no other line".
    if (!query.next())
        return {};
    // A found line without a name still refuses: its name is then an empty text, not null.
    const QString name = query.value(QStringLiteral("ModemName")).toString();
    return name.isNull() ? QStringLiteral("") : name;
}

QString LineConfiguration::LineOnPort(int port)
{
    return firstModemName(QStringLiteral("ComPort = ?"), port);
}

QString LineConfiguration::LineWithDevice(const QString& deviceName)
{
    // Equal ignoring case on both engines; a serial number is no pattern (AB_1 is not ABX1).
    return firstModemName(QStringLiteral("UPPER(DeviceName) = UPPER(?)"), deviceName);
}

// With no COM<N> setting, port 3 maps to "/dev/ttyS2"; a blank setting counts as none.
QString LineConfiguration::PortDeviceName(int port)
{
    const QString mapped = dm_.GetSetting(QStringLiteral("COM%1").arg(port)).trimmed();
    return mapped.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(port - 1) : mapped;
}

bool LineConfiguration::PortExists(int port)
{
    for (const auto& line : lines_) {
        // A port that a running line holds open may not open a second time here, so that line
        // proves the port exists.
        if (line->ComPort == port && line->Port && line->Port->isOpen())
            return true;
    }
    // Opens and closes at once only to learn whether the port can be opened read-write.
    QSerialPort serialPort(PortDeviceName(port));
    if (!serialPort.open(QIODevice::ReadWrite))
        return false;
    serialPort.close();
    return true;
}

int LineConfiguration::SaveRow(ModemRow& row)
{
    // The order matches the column lists of both statements; the UPDATE adds IdModem as its
    // fifteenth parameter.
    const QVariantList values = {row.ComputerName,
                                 row.ModemName,
                                 row.PhoneNumber,
                                 numberOrNull(row.TypeCall),
                                 row.DstComputer,
                                 numberOrNull(row.ComPort),
                                 numberOrNull(row.Baud),
                                 numberOrNull(row.DataBits),
                                 numberOrNull(row.StopBits),
                                 numberOrNull(row.Parity),
                                 row.Pin,
                                 numberOrNull(row.IntervalSms),
                                 row.DeviceName,
                                 numberOrNull(row.LengthRinging)};
    // A row read from the table carries IdModem, so it is updated in place.
    if (!row.IdModem.isNull()) {
        dm_.ExecuteSql(
            QStringLiteral("UPDATE Modemy SET ComputerName = ?, ModemName = ?, "
                           "PhoneNumber = ?, TypeCall = ?, DstComputer = ?, ComPort = ?, "
                           "Baud = ?, DataBits = ?, StopBits = ?, Parity = ?, Pin = ?, "
                           "IntervalSms = ?, DeviceName = ?, LengthRinging = ? WHERE "
                           "IdModem = ?"),
            values + QVariantList{row.IdModem});
        return row.IdModem.toInt();
    }
    QSqlQuery query(dm_.ADOConnMain());
    // RETURNING yields the new id in the only result row; a failed statement or a missing row
    // throws.
    query.prepare(QStringLiteral("INSERT INTO Modemy (ComputerName, ModemName, PhoneNumber, "
                                 "TypeCall, DstComputer, ComPort, Baud, DataBits, StopBits, "
                                 "Parity, Pin, IntervalSms, DeviceName, LengthRinging) VALUES (?, "
                                 "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING IdModem"));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        throw std::runtime_error(query.lastError().text().toStdString());
    // Keeping the new id makes a second SaveRow of the same row update instead of inserting a
    // duplicate.
    row.IdModem = query.value(0).toInt();
    return row.IdModem.toInt();
}

void LineConfiguration::RemoveLine(int idModem)
{
    // Every query here filters Deleted <> TRUE, so the flagged row no longer blocks its port or
    // device name.
    dm_.ExecuteSql(QStringLiteral("UPDATE Modemy SET Deleted = TRUE WHERE IdModem = ?"), {idModem});
}

QList<LineConfiguration::SettingRow> LineConfiguration::optionSettings(const QString& deviceName)
{
    QSqlQuery query(dm_.ADOConnMain());
    // Name and computer are compared in upper case, so settings written in any letter case are
    // found.
    query.prepare(
        QStringLiteral("SELECT IdModem, VariableName, VariableValue FROM Settings WHERE "
                       "UPPER(ComputerName) = UPPER(?) AND UPPER(VariableName) LIKE UPPER(?)"));
    query.addBindValue(LiftGlobal::LocalComputerName);
    query.addBindValue(deviceName + QStringLiteral("|%"));
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    QList<SettingRow> rows;
    while (query.next())
        rows.append({query.value(0), query.value(1).toString(), query.value(2).toString()});
    return rows;
}

void LineConfiguration::LoadOptions(const QString& deviceName, LineOptions& options)
{
    // Resetting first makes options left from another device or an earlier load vanish. An empty
    // device name leaves all of them disabled.
    for (LineOption& option : options)
        option.Enabled = false;
    if (deviceName.isEmpty())
        return;
    const QList<SettingRow> rows = optionSettings(deviceName);
    for (LineOption& option : options) {
        const QString key = optionKey(deviceName, option);
        for (const SettingRow& row : rows) {
            // Any matching row whose value is TRUE enables the option; a FALSE row or no row
            // leaves it disabled.
            if (row.name.compare(key, Qt::CaseInsensitive) == 0 &&
                row.value.compare(trueText, Qt::CaseInsensitive) == 0)
                option.Enabled = true;
        }
    }
}

void LineConfiguration::StoreOptions(const QString& deviceName, const LineOptions& options)
{
    // Without a device name there is no key to store under.
    if (deviceName.isEmpty())
        return;
    const QList<SettingRow> rows = optionSettings(deviceName);
    for (const LineOption& option : options) {
        const QString key = optionKey(deviceName, option);
        const QString value = option.Enabled ? trueText : falseText;
        const auto row = std::find_if(rows.begin(), rows.end(), [&key](const SettingRow& row) {
            return row.name.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (row != rows.end()) {
            // Only a value that differs is written; case alone counts as no difference.
            if (row->value.compare(value, Qt::CaseInsensitive) != 0)
                dm_.ExecuteSql(
                    QStringLiteral("UPDATE Settings SET VariableValue = ? WHERE IdModem = ?"),
                    {value, row->id});
        } else if (option.Enabled) {
            // A disabled option with no row is not inserted, since LoadOptions reads a missing row
            // as disabled anyway.
            dm_.ExecuteSql(QStringLiteral("INSERT INTO Settings (ComputerName, VariableName, "
                                          "VariableValue) VALUES (?, ?, ?)"),
                           {LiftGlobal::LocalComputerName, key, value});
        }
    }
}
