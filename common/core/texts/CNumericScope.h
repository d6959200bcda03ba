#pragma once

#include <clocale>
#include <locale.h>

// While it lives, the C library of this thread formats and reads numbers with a decimal point,
// whatever the process locale (Qt sets that from the environment: cs_CZ writes "39000,25").
// For libraries that print numbers into files with printf themselves (libxlsxwriter).
class CNumericScope
{
public:
    CNumericScope();
    ~CNumericScope();
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t previous_;
};
