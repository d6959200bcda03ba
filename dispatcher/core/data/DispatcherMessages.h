#pragma once

#include "MsgInfo.h"

// The dispatcher's numbered messages 1001-1053, in table order.
const TMsgInfo* DispatcherMessages();
int DispatcherMessageCount();
