#pragma once

#include "MsgInfo.h"

// The dispatcher's numbered messages 1001-1053 and the log-in guard's 1061-1065, in table
// order.
const TMsgInfo* DispatcherMessages();
int DispatcherMessageCount();
