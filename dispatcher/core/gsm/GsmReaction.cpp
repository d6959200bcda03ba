/*
 * Turns one reaction into queue changes: appended commands first, then the commands inserted after
 * an answered one, the PIN text and the advance, and last the hang-up, placed by whether the
 * current command still awaits its answer.
 */
#include "GsmReaction.h"

bool GsmReaction::applyTo(QList<GsmCommand>& commands, int& commandIndex, bool currentSent) const
{
    commands.append(commandsToAppend);
    if (commandIndex >= commands.size()) {
        commands.clear();
        commandIndex = -1;
    }
    bool due = false;
    if (answered && commandIndex >= 0) {
        for (qsizetype i = 0; i < commandsToInsert.size(); ++i)
            commands.insert(commandIndex + 1 + i, commandsToInsert[i]);
        if (nextCommandText && commandIndex + 1 < commands.size())
            commands[commandIndex + 1].Command = *nextCommandText;
        if (skipNextCommand)
            ++commandIndex;
        ++commandIndex;
        currentSent = false;
        due = true;
        // With a hang-up pending, a queue that ran out is kept: the hang-up goes in at
        // commandIndex, which here equals its size.
        if (commandIndex >= commands.size() && !hangUp) {
            commands.clear();
            commandIndex = -1;
            due = false;
        }
    }
    if (!hangUp)
        return due;
    if (commandIndex < 0) {
        // What an idle queue collected follows the hang-up.
        commands.prepend(hangUpCommand);
        commandIndex = 0;
    } else if (currentSent) {
        commands.insert(commandIndex + 1, hangUpCommand);
        return due;
    } else {
        commands.insert(std::min<qsizetype>(commandIndex, commands.size()), hangUpCommand);
    }
    return true;
}
