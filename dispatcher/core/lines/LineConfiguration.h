#pragma once

#include "LineCommand.h"
#include "ModemRow.h"

#include <QString>

class TDmMain;
class TModems;

// What the line dialog checks and writes: a line against the other lines of this computer and
// the ports that exist here, the Modemy row, its removal, and a board's optional commands kept
// as settings "DeviceName|command".
class LineConfiguration
{
public:
    // The control a refused save points the operator to.
    enum class Field
    {
        None,
        ModemName,
        TypeCall,
        ComPort,
        DeviceName
    };

    struct Refusal
    {
        Field field = Field::None;
        QString message; // empty: the row may be written
    };

    // The row as the dialog found it when it opened.
    struct Origin
    {
        bool IsNewLine = true;
        int OrigComPort = 0;
        QString OrigDeviceName;
    };

    LineConfiguration(TDmMain& dataModule, const TModems& lines);

    // The checks of a save, in their order. Trims the texts, takes the port from portText for a
    // serial line and sets it to 0 for a board.
    Refusal CheckRow(ModemRow& row, bool serialLine, const QString& portText, const Origin& origin);

    // ModemName of a line of this computer that is not removed, on that port or with that
    // device name (ignoring case); null when there is none.
    QString LineOnPort(int port);
    QString LineWithDevice(const QString& deviceName);

    // The port opens here, or a line of this computer already has it open.
    bool PortExists(int port);
    // COM<N> names the device through this computer's setting, else /dev/ttyS<N-1>.
    QString PortDeviceName(int port);

    // Inserts (setting IdModem) or updates the row; returns IdModem. Throws std::runtime_error.
    int SaveRow(ModemRow& row);
    void RemoveLine(int idModem); // flags the row Deleted; it stays in the table

    // Every option disabled, then those whose setting is "TRUE" enabled.
    void LoadOptions(const QString& deviceName, LineOptions& options);
    // Updates the settings that exist and differ; adds one only for an enabled option.
    void StoreOptions(const QString& deviceName, const LineOptions& options);

private:
    struct SettingRow
    {
        QVariant id;
        QString name;
        QString value;
    };
    QList<SettingRow> optionSettings(const QString& deviceName);
    QString firstModemName(const QString& condition, const QVariant& value);

    TDmMain& dm_;
    const TModems& lines_;
};
