#pragma once

#include <QString>

#include <array>

// One command of a line's queue and the text with which the received data must end for it
// to count as answered (ignoring case); an empty answer means no answer is awaited.
struct LineCommand
{
    QString Command;
    QString Answer;

    bool operator==(const LineCommand&) const = default;
};

// An optional board command offered in the line dialog and sent when the board is opened.
struct LineOption
{
    QString Command;
    QString Answer;
    bool ShowsCheckBox = false;
    bool Enabled = false;
    bool HasSendButton = true;
    bool Pressed = false;
};

using LineOptions = std::array<LineOption, 8>;

// The eight options in their fixed order, all disabled.
LineOptions DefaultLineOptions();
