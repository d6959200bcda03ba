#include "CNumericScope.h"

namespace {

locale_t CNumeric()
{
    // Made once: the process locale with only its number format replaced. Never freed, as a
    // thread may still use it at exit.
    static const locale_t locale = [] {
        const locale_t base = duplocale(LC_GLOBAL_LOCALE);
        const locale_t made = base ? newlocale(LC_NUMERIC_MASK, "C", base) : nullptr;
        if (!made && base)
            freelocale(base);
        return made ? made : newlocale(LC_ALL_MASK, "C", nullptr);
    }();
    return locale;
}

} // namespace

CNumericScope::CNumericScope() : previous_(uselocale(CNumeric() ? CNumeric() : LC_GLOBAL_LOCALE)) {}

CNumericScope::~CNumericScope()
{
    uselocale(previous_);
}
