#pragma once
// Makes the calling thread use a locale whose decimal point is a comma
// (French, else German) while it lives, for tests that texts of values never
// follow the process locale.

#include <locale.h>

namespace vemo::test {

class StCommaLocale {
public:
    StCommaLocale()
    {
        fLocale = ::newlocale(LC_ALL_MASK, "fr_FR.UTF-8", static_cast<locale_t>(nullptr));
        if (fLocale == static_cast<locale_t>(nullptr))
            fLocale = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        if (fLocale != static_cast<locale_t>(nullptr))
            fPrevious = ::uselocale(fLocale);
    }
    ~StCommaLocale()
    {
        if (fLocale != static_cast<locale_t>(nullptr)) {
            ::uselocale(fPrevious);
            ::freelocale(fLocale);
        }
    }
    StCommaLocale(const StCommaLocale&) = delete;
    StCommaLocale& operator=(const StCommaLocale&) = delete;

    // False when the system has no such locale (the test then skips).
    bool IsActive() const { return fLocale != static_cast<locale_t>(nullptr); }

private:
    locale_t fLocale = static_cast<locale_t>(nullptr);
    locale_t fPrevious = static_cast<locale_t>(nullptr);
};

}  // namespace vemo::test
