#pragma once

#include "MsgInfo.h"
#include "PeriodReport.h"

// What one period plug-in adds to the shared exports (PeriodExports.cpp): its message table,
// whose first two numbers are the name and the description, and its report.
struct PeriodPlugin
{
    const TMsgInfo* messages;
    int count;
    PeriodReport report;
};

// Defined once in each period plug-in.
const PeriodPlugin& ThisPlugin();
