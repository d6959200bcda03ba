#pragma once

#include "MsgInfo.h"

// The dispatcher's numbered messages 1001-1053, the log-in guard's 1061-1065 and those of the
// grid layouts and the SMS to a lift 1081-1095, in table order.
const TMsgInfo* DispatcherMessages();
int DispatcherMessageCount();
