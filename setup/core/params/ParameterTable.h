#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The board's parameters as the parameter window offers them: Nos. 1 to 8 and 10 to 15 are
// lists of fixed items, No. 9 a switch, No. 16 a text; MOD, TYPE and TYPG are switches.
namespace ParameterTable {

enum class ValueFormat
{
    Position,         // 1-based list position, decimal without leading zero
    TwoDigitPosition, // list position as exactly two digits, "01"…
};

struct ListParameter
{
    int number;      // 1 to 8, 10 to 15
    QString control; // objectName of the list box
    QString caption;
    QString unit;        // "sec", "ms" or empty
    QStringList items;   // in list order
    QString initialText; // when the window is created
    QString defaultText; // after "Default setting"
    ValueFormat format;
};

const QList<ListParameter>& listParameters(); // in the order of their numbers
const ListParameter* listParameter(int number);

// No. 16: the confirmation text.
inline const QString ConfirmationInitialText = QStringLiteral("*66");
inline const QString ConfirmationDefaultText = QStringLiteral("66");
constexpr int ConfirmationMaxLength = 6;
bool isConfirmationCharacter(QChar character); // "0" to "9", "*", "#"
// No. 16 as it may be written: trimmed, 1 to ConfirmationMaxLength confirmation characters.
bool isValidConfirmation(const QString& text);

// 1-based position of the item equal to text, 0 when none is.
int positionOf(const ListParameter& parameter, const QString& text);
QString sentValue(const ListParameter& parameter, const QString& text);

// What the window shows when a write starts.
struct Choice
{
    QList<QString> texts;         // shown text of Nos. 1 to 16 at index number − 1 (9 unused)
    bool shorterDetection = true; // No. 9
    bool dayMode = true;          // MOD
    bool emergencyCalls = true;   // TYPE
    bool acknowledge = true;      // TYPG

    static Choice initial();  // as the window is created
    static Choice defaults(); // as "Default setting" leaves the texts (switches as initial)
};

constexpr int LastStep = 19; // AT@TYPG

// The command of a step of the write: 0 "AT@NORM", 1 to 16 the parameters, 17 MOD, 18 TYPE,
// 19 TYPG; each ends in CR LF. Empty outside 0 to 19.
QByteArray commandForStep(int step, const Choice& choice);

inline const QByteArray DefaultCommand = QByteArrayLiteral("AT@DEFAULT\r\n");

} // namespace ParameterTable
