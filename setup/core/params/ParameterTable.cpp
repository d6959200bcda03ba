/*
 * Holds the fixed item lists of the board's list parameters, checks the confirmation text and
 * builds the AT command each write step sends. A list text is sent as its 1-based position among
 * the parameter's items, so a shown text must equal an item exactly; switches go out as "1" or
 * "0". Choice carries the shown texts and switches from the window to commandForStep.
 */
#include "ParameterTable.h"

namespace ParameterTable {
namespace {

// The last value is included when it lies on a step: steps(60, 150, 10) gives the ten items "60"
// to "150".
QStringList steps(int first, int last, int step)
{
    QStringList items;
    for (int value = first; value <= last; value += step)
        items << QString::number(value);
    return items;
}

// Shared by Nos. 1 and 4; "1.0" is position 3.
const QStringList OnHookItems = {
    QStringLiteral("0.3"), QStringLiteral("0.7"), QStringLiteral("1.0"),
    QStringLiteral("1.3"), QStringLiteral("1.7"), QStringLiteral("2.0"),
    QStringLiteral("2.3"), QStringLiteral("2.7"), QStringLiteral("3.0")};

QStringList noRingItems()
{
    QStringList items;
    // Counting in whole tenths avoids floating steps: 25 to 225 by 25 gives "2.5", "5.0" up to
    // "22.5", nine items with "10.0" fourth.
    for (int tenths = 25; tenths <= 225; tenths += 25)
        items << QString::number(tenths / 10.0, 'f', 1);
    return items;
}

// Each whole number n from 1 to 10, preceded by n − 0.7 and n − 0.3.
QStringList silenceItems()
{
    QStringList items;
    for (int whole = 1; whole <= 10; ++whole) {
        // Gives "0.3", "0.7", "1.0" up to "10.0", thirty items; the one-decimal format turns 1 −
        // 0.7 into "0.3".
        items << QString::number(whole - 0.7, 'f', 1) << QString::number(whole - 0.3, 'f', 1)
              << QString::number(whole, 'f', 1);
    }
    return items;
}

const QString Sec = QStringLiteral("sec");
const QString Ms = QStringLiteral("ms");

} // namespace

const QList<ListParameter>& listParameters()
{
    // These static locals are built once, on the first call, and shared by every parameter that
    // uses them.
    static const QStringList dtmf = steps(60, 150, 10);
    // Fifty-nine items, "20" to "600", so a position always fits two digits: "250" is item 24,
    // sent as "24".
    static const QStringList fsk = steps(20, 600, 10);
    static const QStringList rings = steps(2, 10, 1);
    // No. 2 starts on "10.0": the text "10" would be no item and be sent as position 0.
    static const QList<ListParameter> parameters = {
        {1, QStringLiteral("ComboBox1"), QStringLiteral("Setting of line ON HOOK"), Sec,
         OnHookItems, QStringLiteral("1.0"), QStringLiteral("1.0"), ValueFormat::Position},
        {2, QStringLiteral("ComboBox2"), QStringLiteral("Setting of time without ring"), Sec,
         noRingItems(), QStringLiteral("10.0"), QStringLiteral("10.0"), ValueFormat::Position},
        {3, QStringLiteral("ComboBox3"), QStringLiteral("Setting of rings number before pick up"),
         QString(), rings, QStringLiteral("2"), QStringLiteral("2"), ValueFormat::Position},
        {4, QStringLiteral("ComboBox4"),
         QStringLiteral("Setting of time after picked up before sending acknowledgement "
                        "confirmation "),
         Sec, OnHookItems, QStringLiteral("0.7"), QStringLiteral("0.7"), ValueFormat::Position},
        {5, QStringLiteral("ComboBox7"),
         QStringLiteral("Setting of Flash duration in numbers dial"), Ms, steps(100, 600, 100),
         QStringLiteral("100"), QStringLiteral("100"), ValueFormat::Position},
        {6, QStringLiteral("ComboBox8"),
         QStringLiteral("Setting of DTMF tone duration in numbers dial"), Ms, dtmf,
         QStringLiteral("100"), QStringLiteral("100"), ValueFormat::Position},
        {7, QStringLiteral("ComboBox9"), QStringLiteral("Setting of DTMF space duration"), Ms, dtmf,
         QStringLiteral("100"), QStringLiteral("100"), ValueFormat::Position},
        {8, QStringLiteral("ComboBox10"),
         QStringLiteral("Setting of Pause duration in numbers dial"), Ms, steps(600, 1500, 100),
         QStringLiteral("1000"), QStringLiteral("1000"), ValueFormat::Position},
        {10, QStringLiteral("ComboBox11"), QStringLiteral("Setting of DTMF tone duration"), Ms,
         dtmf, QStringLiteral("100"), QStringLiteral("100"), ValueFormat::Position},
        {11, QStringLiteral("ComboBox12"), QStringLiteral("Setting of DTMF space duration"), Ms,
         dtmf, QStringLiteral("100"), QStringLiteral("100"), ValueFormat::Position},
        {12, QStringLiteral("ComboBox13"), QStringLiteral("Setting of seizure duration (FSK)"), Ms,
         fsk, QStringLiteral("250"), QStringLiteral("250"), ValueFormat::TwoDigitPosition},
        {13, QStringLiteral("ComboBox14"), QStringLiteral("Setting of mark duration (FSK)"), Ms,
         fsk, QStringLiteral("120"), QStringLiteral("120"), ValueFormat::TwoDigitPosition},
        {14, QStringLiteral("ComboBox5"),
         QStringLiteral("Setting of Pellix inquiry number for serial number by confirmation "
                        "character"),
         QString(), rings, QStringLiteral("3"), QStringLiteral("3"), ValueFormat::Position},
        {15, QStringLiteral("ComboBox6"),
         QStringLiteral("Setting of time when is silent on picked up external line"), Sec,
         silenceItems(), QStringLiteral("8.0"), QStringLiteral("8.0"),
         ValueFormat::TwoDigitPosition},
    };
    return parameters;
}

const ListParameter* listParameter(int number)
{
    // A linear search by number; Nos. 9 and 16 and any number outside the table give nullptr.
    for (const ListParameter& parameter : listParameters()) {
        if (parameter.number == number)
            return &parameter;
    }
    return nullptr;
}

bool isConfirmationCharacter(QChar character)
{
    return (character >= u'0' && character <= u'9') || character == u'*' || character == u'#';
}

bool isValidConfirmation(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The length is checked after trimming, so " 66 " is valid, and commandForStep sends it
    // trimmed.
    if (trimmed.isEmpty() || trimmed.size() > ConfirmationMaxLength)
        return false;
    for (const QChar character : trimmed) {
        if (!isConfirmationCharacter(character))
            return false;
    }
    return true;
}

int positionOf(const ListParameter& parameter, const QString& text)
{
    // indexOf gives −1 for a text that is no item, which the + 1 turns into position 0.
    return int(parameter.items.indexOf(text)) + 1;
}

QString sentValue(const ListParameter& parameter, const QString& text)
{
    const int position = positionOf(parameter, text);
    if (parameter.format == ValueFormat::TwoDigitPosition)
        return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
    return QString::number(position);
}

Choice Choice::initial()
{
    Choice choice;
    // Sixteen texts at index number − 1; index 8 (No. 9) stays empty because No. 9 is a switch,
    // and index 15 holds the confirmation.
    choice.texts.resize(16);
    for (const ListParameter& parameter : listParameters())
        choice.texts[parameter.number - 1] = parameter.initialText;
    choice.texts[15] = ConfirmationInitialText;
    return choice;
}

Choice Choice::defaults()
{
    // Starting from initial keeps the struct's switch values; only the texts change.
    Choice choice = initial();
    for (const ListParameter& parameter : listParameters())
        choice.texts[parameter.number - 1] = parameter.defaultText;
    choice.texts[15] = ConfirmationDefaultText;
    return choice;
}

QByteArray commandForStep(int step, const Choice& choice)
{
    const auto line = [](const QString& text) { return text.toLatin1() + "\r\n"; };
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // Built for every step but used only by the list parameters: step 5 gives "05".
    const QString number = QStringLiteral("%1").arg(step, 2, 10, QLatin1Char('0'));
    if (step == 0)
        return line(QStringLiteral("AT@NORM"));
    // Steps 9 and 16 are handled before the list lookup, and neither number is in the list.
    if (step == 9)
        return line(QStringLiteral("AT@P09") + flag(choice.shorterDetection));
    if (step == 16)
        return line(QStringLiteral("AT@P16") + choice.texts.value(15).trimmed());
    // Step 12 with "250" sends "AT@P1224\r\n"; step 5 with "100" sends "AT@P051\r\n".
    if (const ListParameter* parameter = listParameter(step))
        return line(QStringLiteral("AT@P") + number +
                    sentValue(*parameter, choice.texts.value(step - 1)));
    if (step == 17)
        return line(QStringLiteral("AT@MOD") + flag(choice.dayMode));
    if (step == 18)
        return line(QStringLiteral("AT@TYPE") + flag(choice.emergencyCalls));
    if (step == LastStep)
        return line(QStringLiteral("AT@TYPG") + flag(choice.acknowledge));
    // Steps below 0 or above 19 give an empty command.
    return {};
}

} // namespace ParameterTable
