#pragma once

#include "MsgInfo.h"

#include <QList>
#include <QPair>
#include <QString>

// State shared by every window of one running program.
namespace LiftGlobal {

struct MsgEntry
{
    QString text;
    int number = 0;
};

inline int CurrentLanguageId = 0;
inline QList<MsgEntry> MsgList;
inline QString LocalComputerName;
// The logged-in user of the dispatcher; -1, empty and -1 while nobody is logged in.
inline int CurrentUserId = -1;
inline QString CurrentUserLogin;
inline int CurrentUserLevel = -1;
inline QString PasswordKeyText;

// Reads the computer name (MOVEXA_COMPUTERNAME overrides the host name, so that several
// workstations can run on one host) and the built-in part of the password key text.
void InitProgramState();

// Fills MsgList with a message table's default texts (before the database can translate them).
void LoadDefaultMessages(const TMsgInfo* table, int count, bool clear);

// The text of the first MsgList entry with that number; empty when there is none.
QString GetMsg(int number);

} // namespace LiftGlobal

using LiftGlobal::GetMsg;
