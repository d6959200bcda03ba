#pragma once

#include "MsgInfo.h"

// The translation editor's numbered messages with their base-language texts.
const TMsgInfo* LanguageMessages();
int LanguageMessageCount();
