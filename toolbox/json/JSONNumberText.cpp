#include "toolbox/json/JSONNumberText.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace vemo::json_number {

namespace {

constexpr int kSignificant = 14;

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Most fractions met are short decimals (3.7, 1234.56): `magnitude` (a
// positive normal double) scaled by 10^k is then an integer m below 10^14
// with m / 10^k reading back as `magnitude`. Both are exact doubles and the
// division is correctly rounded, so m·10^-k is a decimal of at most 14
// digits that rounds to the value, hence the 14-digit rounding itself. Its
// digits (without trailing zeros) and the exponent of the first one are
// answered; false when no small k gives such an m.
bool ShortDecimal(double magnitude, char* digits, int& count, int& exponent) noexcept
{
    for (int k = 1; k < static_cast<int>(std::size(kPowersOfTen)); ++k) {
        const double scaled = magnitude * kPowersOfTen[k];
        if (!(scaled < 1e14))
            return false;
        auto m = static_cast<uint64>(scaled);
        if (static_cast<double>(m) != scaled)
            continue;
        if (m == 0 || static_cast<double>(m) / kPowersOfTen[k] != magnitude)
            return false;
        int scale = k;
        while (m % 10 == 0) {
            m /= 10;
            --scale;
        }
        char reversed[20];
        int n = 0;
        do {
            reversed[n++] = static_cast<char>('0' + m % 10);
            m /= 10;
        } while (m != 0);
        for (int i = 0; i < n; ++i)
            digits[i] = reversed[n - 1 - i];
        count = n;
        exponent = n - 1 - scale;
        return true;
    }
    return false;
}

}  // namespace

size_t RenderShortReal(double value, UniChar* out) noexcept
{
    // A subnormal's shortest digits can be fewer than its 14-digit rounding
    // shows (its spacing is wider than 14 digits resolve), so it is left to
    // the general path, as are zero, NaN and the infinities.
    if (!(std::fabs(value) >= std::numeric_limits<double>::min()) || !std::isfinite(value))
        return 0;
    const bool negative = value < 0;
    char digits[24];
    int count = 0;
    int exponent = 0;
    if (!ShortDecimal(negative ? -value : value, digits, count, exponent)) {
        // The shortest round-trip digits, as "[-]d[.ddd]e±XX[X]".
        char text[40];
        const std::to_chars_result result =
            std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
        if (result.ec != std::errc())
            return 0;
        const char* p = text;
        const char* const end = result.ptr;
        if (negative)
            ++p;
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
        for (; p < end; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (negativeExponent)
            exponent = -exponent;
    }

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
