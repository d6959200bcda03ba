/*
 * Keeps a simulated board's settings and checks each write against the values the board accepts.
 * commandShape splits a command into a name and a value. apply finds the name's rule, matches the
 * whole value against its pattern and only then stores it. restoreFactoryValues replaces every
 * kept value with the static factory map.
 */
#include "BoardParameters.h"

#include <QRegularExpression>

namespace {

struct Rule
{
    const char* name;
    // Regular-expression alternatives, which are anchored to the whole value only in apply.
    const char* pattern; // what the board accepts after the name
};

// Positions in the setup tool's lists: decimal without leading zero, except P12, P13 and P15,
// which always take two digits. Position 0 is never a list item, so the board refuses it.
const Rule Rules[] = {
    {"P01", "[1-9]"},
    {"P02", "[1-9]"},
    {"P03", "[1-9]"},
    {"P04", "[1-9]"},
    {"P05", "[1-6]"},
    {"P06", "[1-9]|10"},
    {"P07", "[1-9]|10"},
    {"P08", "[1-9]|10"},
    {"P09", "[01]"},
    {"P10", "[1-9]|10"},
    {"P11", "[1-9]|10"},
    {"P12", "0[1-9]|[1-4]\\d|5[0-9]"},
    {"P13", "0[1-9]|[1-4]\\d|5[0-9]"},
    {"P14", "[1-9]"},
    {"P15", "0[1-9]|[12]\\d|30"},
    {"P16", "[0-9*#]{1,6}"},
    {"MOD", "[01]"},
    {"TYPE", "[01]"},
    {"TYPG", "[01]"},
};

// What "AT@DEFAULT" restores; the setup tool's "Default setting" texts mirror these.
const QMap<QString, QString>& factoryValues()
{
    static const QMap<QString, QString> values = {
        {QStringLiteral("P01"), QStringLiteral("3")},
        {QStringLiteral("P02"), QStringLiteral("4")},
        {QStringLiteral("P03"), QStringLiteral("1")},
        {QStringLiteral("P04"), QStringLiteral("2")},
        {QStringLiteral("P05"), QStringLiteral("1")},
        {QStringLiteral("P06"), QStringLiteral("5")},
        {QStringLiteral("P07"), QStringLiteral("5")},
        {QStringLiteral("P08"), QStringLiteral("5")},
        {QStringLiteral("P09"), QStringLiteral("1")},
        {QStringLiteral("P10"), QStringLiteral("5")},
        {QStringLiteral("P11"), QStringLiteral("5")},
        {QStringLiteral("P12"), QStringLiteral("24")},
        {QStringLiteral("P13"), QStringLiteral("11")},
        {QStringLiteral("P14"), QStringLiteral("2")},
        {QStringLiteral("P15"), QStringLiteral("24")},
        {QStringLiteral("P16"), QStringLiteral("66")},
        {QStringLiteral("MOD"), QStringLiteral("1")},
        {QStringLiteral("TYPE"), QStringLiteral("1")},
        {QStringLiteral("TYPG"), QStringLiteral("1")},
    };
    return values;
}

const QRegularExpression& commandShape()
{
    // Case-sensitive: only upper-case names match, and everything after the name, even nothing, is
    // the value.
    static const QRegularExpression shape(
        QStringLiteral("^AT@(P(?:0[1-9]|1[0-6])|MOD|TYPE|TYPG)(.*)$"));
    return shape;
}

} // namespace

void BoardParameters::restoreFactoryValues()
{
    m_values = factoryValues();
}

bool BoardParameters::isParameterCommand(const QString& command)
{
    const QRegularExpressionMatch match = commandShape().match(command);
    // A value of exactly ? is a query, not a setting. AT@P06 with no value still counts, and apply
    // then refuses it, since every pattern needs at least one character.
    return match.hasMatch() && match.captured(2) != QLatin1String("?");
}

bool BoardParameters::apply(const QString& command)
{
    const QRegularExpressionMatch match = commandShape().match(command);
    if (!match.hasMatch())
        return false;
    const QString name = match.captured(1);
    const QString value = match.captured(2);
    for (const Rule& rule : Rules) {
        if (name != QLatin1String(rule.name))
            continue;
        // The group matters: without it, ^[1-9]|10$ would accept 5x through its first alternative.
        // For AT@P0610 the value 10 matches [1-9]|10 and is stored.
        const QRegularExpression accepted(
            QStringLiteral("^(?:%1)$").arg(QLatin1String(rule.pattern)));
        if (!accepted.match(value).hasMatch())
            return false;
        m_values[name] = value;
        return true;
    }
    // A name that the shape accepts but Rules lacks is refused.
    return false;
}
