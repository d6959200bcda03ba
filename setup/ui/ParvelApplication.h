#pragma once

#include "GuardedApplication.h"

// Parvel's application: the suite's general error handler with the program's names.
class ParvelApplication : public GuardedApplication
{
public:
    ParvelApplication(int& argc, char** argv);
};
