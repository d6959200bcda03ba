/*
 * Parses the name and value of one visible-controls line into plain values. splitName picks out
 * the component and the normalized keyword. Each parse function reads one kind of value and
 * returns nullopt or an empty result when the text does not match.
 */
#include "ControlProperty.h"

#include "LiftGlobal.h"

#include <QLocale>

namespace ControlProperty {

Target splitName(const QString& name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {name.trimmed(), QString()};
    // Only the first dot splits, so "Grid.Col.Width" gives component Grid and keyword COL.WIDTH.
    return {name.left(dot).trimmed(), normalizedKeyword(name.mid(dot + 1))};
}

QString normalizedKeyword(const QString& keyword)
{
    const QString upper = keyword.trimmed().toUpper();
    // Numbered add-item keywords such as "AddItem3" all map to one keyword.
    if (upper.startsWith(QLatin1String("ADDITEM")))
        return QStringLiteral("ADDITEM");
    return upper;
}

bool isYes(const QString& value)
{
    return value.trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

std::optional<Align> parseAlign(const QString& value)
{
    const QString lower = value.trimmed().toLower();
    static const std::pair<const char*, Align> names[] = {
        {"altop", Align::Top},       {"alleft", Align::Left},     {"albottom", Align::Bottom},
        {"alright", Align::Right},   {"alclient", Align::Client}, {"alnone", Align::None}};
    // The whole trimmed text is matched without regard to letter case: "AlClient" is Client, while
    // "alClient2" is nothing.
    for (const auto& [text, align] : names) {
        if (lower == QLatin1String(text))
            return align;
    }
    return std::nullopt;
}

Anchors parseAnchors(const QString& value)
{
    // These are substring tests: "[akLeft,akTop]" sets left and top, unknown words are ignored,
    // and a text with none of them gives all four false.
    const QString lower = value.toLower();
    Anchors anchors;
    anchors.left = lower.contains(QLatin1String("akleft"));
    anchors.top = lower.contains(QLatin1String("aktop"));
    anchors.right = lower.contains(QLatin1String("akright"));
    anchors.bottom = lower.contains(QLatin1String("akbottom"));
    return anchors;
}

std::optional<Qt::Alignment> parseTextAlignment(const QString& value)
{
    const QString lower = value.trimmed().toLower();
    if (lower == QLatin1String("tacenter"))
        return Qt::AlignCenter;
    if (lower == QLatin1String("taleftjustify"))
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (lower == QLatin1String("tarightjustify"))
        return Qt::AlignRight | Qt::AlignVCenter;
    return std::nullopt;
}

std::optional<int> parseInteger(const QString& value)
{
    bool ok = false;
    // Reads base 10 after trimming; "12.5", "0x10" and a value beyond int all fail.
    const int number = value.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

std::optional<double> parseDayNumber(const QString& value)
{
    const QString text = value.trimmed();
    // Whole numbers are read as int first; a fraction such as "45000.5" is then read with the C
    // locale.
    if (const auto whole = parseInteger(text))
        return double(*whole);
    bool ok = false;
    // A day number a plug-in wrote is machine text: a decimal point whatever the locale.
    const double days = QLocale::c().toDouble(text, &ok);
    return ok ? std::optional<double>(days) : std::nullopt;
}

QStringList parseItems(const QString& value)
{
    QStringList items;
    if (value.trimmed().isEmpty())
        return items;
    // Empty pieces stay: "A,,B" gives three items, the middle one empty.
    for (const QString& piece : value.split(QLatin1Char(',')))
        items << piece.trimmed();
    return items;
}

QString resolveCaption(const QString& value)
{
    static const QLatin1String reference("$#Msg$");
    const QString text = value.trimmed();
    if (!text.startsWith(reference, Qt::CaseInsensitive))
        return text;
    bool ok = false;
    // The prefix matches in any letter case: "$#msg$12" asks GetMsg for 12, and "$#Msg$x" gives an
    // empty caption.
    const int number = text.mid(reference.size()).toInt(&ok, 10);
    return ok ? GetMsg(number) : QString();
}

} // namespace ControlProperty
