#include "toolbox/json/JSONNumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vemo::json_number {

namespace {

constexpr int kSignificant = 14;

}  // namespace

size_t RenderShortReal(double value, UniChar* out) noexcept
{
    // A subnormal's shortest digits can be fewer than its 14-digit rounding
    // shows (its spacing is wider than 14 digits resolve), so it is left to
    // the general path, as are zero, NaN and the infinities.
    if (!(std::fabs(value) >= std::numeric_limits<double>::min()) || !std::isfinite(value))
        return 0;
    // The shortest round-trip digits, as "[-]d[.ddd]e±XX[X]".
    char text[40];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    if (result.ec != std::errc())
        return 0;
    const char* p = text;
    const char* const end = result.ptr;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (count == kSignificant)
            return 0;  // more digits than the 14-digit form keeps
        digits[count++] = *p;
    }
    if (p == end)
        return 0;
    ++p;  // 'e'
    const bool negativeExponent = *p == '-';
    ++p;  // its sign, always written
    int exponent = 0;
    for (; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negativeExponent)
        exponent = -exponent;

    UniChar* o = out;
    if (negative)
        *o++ = u'-';
    if (exponent >= -4 && exponent < kSignificant) {
        if (exponent >= 0) {
            const int whole = exponent + 1;
            int i = 0;
            for (; i < count && i < whole; ++i)
                *o++ = static_cast<UniChar>(digits[i]);
            for (int z = count; z < whole; ++z)
                *o++ = u'0';
            if (i < count) {
                *o++ = u'.';
                for (; i < count; ++i)
                    *o++ = static_cast<UniChar>(digits[i]);
            }
        } else {
            *o++ = u'0';
            *o++ = u'.';
            for (int z = -1; z > exponent; --z)
                *o++ = u'0';
            for (int i = 0; i < count; ++i)
                *o++ = static_cast<UniChar>(digits[i]);
        }
    } else {
        *o++ = static_cast<UniChar>(digits[0]);
        if (count > 1) {
            *o++ = u'.';
            for (int i = 1; i < count; ++i)
                *o++ = static_cast<UniChar>(digits[i]);
        }
        *o++ = u'E';
        *o++ = exponent < 0 ? u'-' : u'+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude >= 100)
            *o++ = static_cast<UniChar>(u'0' + magnitude / 100);
        *o++ = static_cast<UniChar>(u'0' + magnitude / 10 % 10);
        *o++ = static_cast<UniChar>(u'0' + magnitude % 10);
    }
    return static_cast<size_t>(o - out);
}

}  // namespace vemo::json_number
