#pragma once

#include <cstdint>

// One numbered message of a program's message table with its default (base-language) text.
struct TMsgInfo
{
    std::int32_t MsgNumber;
    const char* MsgText; // UTF-8
};
