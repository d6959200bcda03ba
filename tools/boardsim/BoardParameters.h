#pragma once

#include <QMap>
#include <QString>

// The settings a receiver board keeps in its memory, as the setup tool writes them:
// P01 to P16 (list positions, a switch, the confirmation text), MOD, TYPE and TYPG.
// A value outside what the board accepts is refused and leaves the kept value as it was.
class BoardParameters
{
public:
    BoardParameters() { restoreFactoryValues(); }

    void restoreFactoryValues();

    // A command of the parameter set ("AT@P0610", "AT@MOD1"…), upper case, without CR.
    // Returns false for a command that is not one of them.
    static bool isParameterCommand(const QString& command);

    // Stores the command's value; false (nothing stored) when the board refuses it.
    bool apply(const QString& command);

    QMap<QString, QString> values() const { return m_values; } // "P01" → "3", "MOD" → "1"…

private:
    QMap<QString, QString> m_values;
};
