#pragma once

// How a simulated board answers a command: with its own reply, not at all, or "ERR".
enum class BoardAnswer
{
    Normal,
    Silent,
    Error
};
