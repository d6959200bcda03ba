#include "GsmReaction.h"

bool GsmReaction::applyTo(QList<GsmCommand>& commands, int& commandIndex) const
{
    commands.append(commandsToAppend);
    if (!answered || commandIndex < 0 || commandIndex >= commands.size())
        return false;
    if (nextCommandText && commandIndex + 1 < commands.size())
        commands[commandIndex + 1].Command = *nextCommandText;
    if (skipNextCommand)
        ++commandIndex;
    ++commandIndex;
    if (commandIndex >= commands.size()) {
        commands.clear();
        commandIndex = -1;
        return false;
    }
    return true;
}
