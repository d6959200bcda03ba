#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>

// The values of the visible-controls language, read without any widget: which component and
// keyword a line names, and what its value means for each keyword. A value that cannot be read
// gives nothing, and the window then leaves that line without effect.
namespace ControlProperty {

// A line's name: "Control.Keyword", or "Control" alone (a short form, keyword empty).
struct Target
{
    QString component;
    QString keyword; // trimmed, upper case
};
Target splitName(const QString& name);

// The keyword of a property line in upper case; "ADDITEM1" and any other name starting with
// ADDITEM come back as "ADDITEM".
QString normalizedKeyword(const QString& keyword);

bool isYes(const QString& value); // "TRUE" in any letter case

enum class Align { Top, Left, Bottom, Right, Client, None };
std::optional<Align> parseAlign(const QString& value);

struct Anchors
{
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
};
Anchors parseAnchors(const QString& value);

// "tacenter", "taleftjustify", "tarightjustify".
std::optional<Qt::Alignment> parseTextAlignment(const QString& value);

std::optional<int> parseInteger(const QString& value);

// Days since 30 December 1899; a fraction uses the computer's decimal separator.
std::optional<double> parseDayNumber(const QString& value);

// Items of a radio group: split at ",", each trimmed; an empty value gives none.
QStringList parseItems(const QString& value);

// A caption: "$#Msg$<number>" becomes that message's text (empty for an unknown number or a
// number that is not one); anything else is the caption itself.
QString resolveCaption(const QString& value);

} // namespace ControlProperty
