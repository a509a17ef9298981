#include "platform/NumericLocale.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vemo::platform {

namespace {

// Made once and kept for the process; null when it cannot be made.
locale_t CNumericLocale()
{
    static const locale_t sLocale = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return sLocale;
}

// The blanks strtod skips in the C locale.
inline bool IsCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool IsHexStart(const char* p, const char* end)
{
    return end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

}  // namespace

double ReadCReal(const char* text, std::size_t length, std::size_t* used, bool* outOfRange)
{
    if (used != nullptr)
        *used = 0;
    if (outOfRange != nullptr)
        *outOfRange = false;
    std::size_t i = 0;
    while (i < length && IsCSpace(text[i]))
        ++i;
    const char* start = text + i;
    const char* end = text + length;
    if (start == end)
        return 0;
    // The usual decimal forms (and inf, nan) go through from_chars, which
    // reads neither a '+' nor the hexadecimal forms, and leaves the value of
    // an out-of-range text to strtod.
    const bool plain = *start != '+' && !IsHexStart(start, end) && !(*start == '-' && IsHexStart(start + 1, end));
    double value = 0;
    if (plain) {
        const std::from_chars_result result = std::from_chars(start, end, value, std::chars_format::general);
        if (result.ec == std::errc()) {
            if (used != nullptr)
                *used = static_cast<std::size_t>(result.ptr - text);
            return value;
        }
        if (result.ec == std::errc::invalid_argument)
            return 0;
    }
    // The slow road needs a terminated text.
    const std::string copy(start, end);
    const locale_t locale = CNumericLocale();
    char* stop = nullptr;
    errno = 0;
    value = locale != static_cast<locale_t>(nullptr) ? ::strtod_l(copy.c_str(), &stop, locale)
                                                     : std::strtod(copy.c_str(), &stop);
    const bool range = errno == ERANGE;
    if (stop == copy.c_str())
        return 0;
    if (used != nullptr)
        *used = i + static_cast<std::size_t>(stop - copy.c_str());
    if (outOfRange != nullptr)
        *outOfRange = range;
    return value;
}

StCNumericLocale::StCNumericLocale()
{
    if (const locale_t locale = CNumericLocale(); locale != static_cast<locale_t>(nullptr))
        fPrevious = ::uselocale(locale);
}

StCNumericLocale::~StCNumericLocale()
{
    if (fPrevious != nullptr)
        ::uselocale(static_cast<locale_t>(fPrevious));
}

}  // namespace vemo::platform
