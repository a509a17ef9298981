// VString: decimal, real and hexadecimal text of numbers and back, booleans,
// four-character codes and the text of other single values.

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VUnicodeCodec.h"
#include "toolbox/tasks/VTask.h"
#include "platform/NumericLocale.h"

namespace vemo {

namespace {

// "00" to "99" in code units, so that the digits are rendered two at a time
// with one copy each.
constexpr auto kDigitPairs = [] {
    struct Pairs {
        UniChar units[200];
    } pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs.units[2 * i] = static_cast<UniChar>(u'0' + i / 10);
        pairs.units[2 * i + 1] = static_cast<UniChar>(u'0' + i % 10);
    }
    return pairs;
}();

inline void RenderPair(uint32 pair, UniChar* at)
{
    std::memcpy(at, &kDigitPairs.units[2 * pair], 2 * sizeof(UniChar));
}

// Writes the decimal digits of `value` backwards ending at `end`; returns
// the first digit.
inline UniChar* RenderDigits(uint64 value, UniChar* end)
{
    UniChar* p = end;
    // Eight digits at a time in 32-bit arithmetic, as two halves whose pairs
    // do not wait on each other.
    while (value >= 100000000) {
        const auto chunk = static_cast<uint32>(value % 100000000);
        value /= 100000000;
        const uint32 high = chunk / 10000;
        const uint32 low = chunk % 10000;
        p -= 8;
        RenderPair(high / 100, p);
        RenderPair(high % 100, p + 2);
        RenderPair(low / 100, p + 4);
        RenderPair(low % 100, p + 6);
    }
    auto rest = static_cast<uint32>(value);
    if (rest >= 10000) {
        const uint32 low = rest % 10000;
        rest /= 10000;
        p -= 4;
        RenderPair(low / 100, p);
        RenderPair(low % 100, p + 2);
    }
    while (rest >= 100) {
        p -= 2;
        RenderPair(rest % 100, p);
        rest /= 100;
    }
    if (rest >= 10) {
        p -= 2;
        RenderPair(rest, p);
    } else {
        *--p = static_cast<UniChar>(u'0' + rest);
    }
    return p;
}

// The "%.14G" text of a value in the C locale, in lower case: to_chars
// writes the exponent letter, inf and nan in small letters, which
// WidenUpper turns into the capitals of %G.
size_t RenderReal(double value, char* buffer, size_t size)
{
    const std::to_chars_result result = std::to_chars(buffer, buffer + size, value, std::chars_format::general, 14);
    if (result.ec != std::errc())
        return 0;
    return static_cast<size_t>(result.ptr - buffer);
}

// Widens a rendered real into code units with its letters in capitals (the
// text holds no other letters).
inline void WidenUpper(const char* text, size_t length, UniChar* out)
{
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out[i] = static_cast<UniChar>(c >= 'a' ? c - ('a' - 'A') : c);
    }
}

// The first code unit of the current intl manager's decimal separator; '.'
// before any manager exists or when the locale gave none.
inline UniChar DecimalSeparator()
{
    const VIntlMgr* manager = VTask::GetCurrentIntlManager();
    if (manager == nullptr || manager->GetDecimalSeparator().GetLength() == 0)
        return u'.';
    return manager->GetDecimalSeparator().GetUniChar(1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers to text

VString& VString::AppendLong(int32 value)
{
    return AppendLong8(value);
}

VString& VString::AppendLong8(int64 value)
{
    if (value == 0)
        return AppendUniChar(u'0');
    UniChar digits[24];
    UniChar* end = digits + 24;
    // The magnitude of the minimum value fits an unsigned value.
    const uint64 magnitude = value < 0 ? 0 - static_cast<uint64>(value) : static_cast<uint64>(value);
    UniChar* first = RenderDigits(magnitude, end);
    if (value < 0)
        *--first = u'-';
    return AppendUniChars(first, static_cast<int32>(end - first));
}

VString& VString::AppendULong8(uint64 value)
{
    if (value == 0)
        return AppendUniChar(u'0');
    UniChar digits[24];
    UniChar* end = digits + 24;
    UniChar* first = RenderDigits(value, end);
    return AppendUniChars(first, static_cast<int32>(end - first));
}

VString& VString::AppendReal(double value)
{
    char buffer[64];
    const size_t length = RenderReal(value, buffer, sizeof buffer);
    UniChar units[64];
    WidenUpper(buffer, length, units);
    return AppendUniChars(units, static_cast<int32>(length));
}

UniChar* VString::_RenderTargetSlow(int32 count)
{
    if (fLength != 0 && !_IsInline() && !(_CanWriteInPlace() && fMaxLength <= kRenderKeptCapacity))
        _Clear();
    return _MakeWritable(count, false) ? fString : nullptr;
}

namespace {

// How many decimal digits `value` has: the count that its bit length
// gives, one more when the value reaches the next power of ten.
inline int32 DigitCount(uint64 value)
{
    static constexpr uint64 kPowers[] = {1ull,
                                         10ull,
                                         100ull,
                                         1000ull,
                                         10000ull,
                                         100000ull,
                                         1000000ull,
                                         10000000ull,
                                         100000000ull,
                                         1000000000ull,
                                         10000000000ull,
                                         100000000000ull,
                                         1000000000000ull,
                                         10000000000000ull,
                                         100000000000000ull,
                                         1000000000000000ull,
                                         10000000000000000ull,
                                         100000000000000000ull,
                                         1000000000000000000ull,
                                         10000000000000000000ull};
    // 1233 / 4096 is just above log10(2). Zero counts as one digit; the low
    // bit changes no comparison with a power of ten above 1.
    const uint64 odd = value | 1;
    const int32 guess = ((64 - std::countl_zero(odd)) * 1233) >> 12;
    return guess + (odd >= kPowers[guess] ? 1 : 0);
}

}  // namespace

void VString::FromLong(int32 value)
{
    FromLong8(value);
}

void VString::FromWord(int16 value)
{
    FromLong8(value);
}

void VString::FromByte(char value)
{
    FromLong8(static_cast<signed char>(value));
}

void VString::FromLong8(int64 value)
{
    // The magnitude of the minimum value fits an unsigned value.
    const uint64 magnitude = value < 0 ? 0 - static_cast<uint64>(value) : static_cast<uint64>(value);
    const int32 sign = value < 0 ? 1 : 0;
    const int32 count = sign + DigitCount(magnitude);
    UniChar* out = _RenderTarget(count);
    if (out == nullptr)
        return;
    RenderDigits(magnitude, out + count);
    if (sign != 0)
        out[0] = u'-';
    _SetRendered(count);
}

void VString::FromULong8(uint64 value)
{
    const int32 count = DigitCount(value);
    UniChar* out = _RenderTarget(count);
    if (out == nullptr)
        return;
    RenderDigits(value, out + count);
    _SetRendered(count);
}

void VString::FromReal(double value)
{
    char buffer[64];
    const auto count = static_cast<int32>(RenderReal(value, buffer, sizeof buffer));
    UniChar* out = _RenderTarget(count);
    if (out == nullptr)
        return;
    WidenUpper(buffer, static_cast<size_t>(count), out);
    _SetRendered(count);
}

void VString::FromBoolean(uint8 value)
{
    static constexpr UniChar kTrue[] = u"true";
    static constexpr UniChar kFalse[] = u"false";
    if (value != 0)
        FromUniString(kTrue, 4);
    else
        FromUniString(kFalse, 5);
}

namespace {

// The hexadecimal text of an unsigned value.
template <typename Unsigned>
void StringFromHexLong(VString& s, Unsigned value, bool prefix)
{
    constexpr int32 kDigits = static_cast<int32>(sizeof(Unsigned) * 2);
    UniChar* out = s.GetCPointerForWrite(2 * (prefix ? 1 : 0) + kDigits);
    if (out == nullptr) {
        s.Clear();
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    UniChar digits[kDigits];
    int32 count = 0;
    uint64 v = value;
    do {
        digits[kDigits - 1 - count] = static_cast<UniChar>(kHex[v & 0xF]);
        v >>= 4;
        ++count;
    } while (v != 0);
    int32 width = count;
    if (prefix) {
        if (kDigits == 2)
            width = 2;
        else if (kDigits == 8)
            width = count <= 4 ? 4 : 8;
        else
            width = count <= 4 ? 4 : (count <= 8 ? 8 : 16);
    }
    int32 n = 0;
    if (prefix) {
        out[n++] = u'0';
        out[n++] = u'x';
    }
    for (int32 i = count; i < width; ++i)
        out[n++] = u'0';
    for (int32 i = kDigits - count; i < kDigits; ++i)
        out[n++] = digits[i];
    s.Validate(n);
}

}  // namespace

void VString::FromHexLong(long long value, bool prefix)
{
    StringFromHexLong<uint64>(*this, static_cast<uint64>(value), prefix);
}

void VString::FromHexLong(unsigned long long value, bool prefix)
{
    StringFromHexLong<uint64>(*this, static_cast<uint64>(value), prefix);
}

void VString::FromHexLong(int value, bool prefix)
{
    StringFromHexLong<uint32>(*this, static_cast<uint32>(value), prefix);
}

void VString::FromHexLong(unsigned int value, bool prefix)
{
    StringFromHexLong<uint32>(*this, static_cast<uint32>(value), prefix);
}

void VString::FromHexLong(unsigned char value, bool prefix)
{
    StringFromHexLong<uint8>(*this, static_cast<uint8>(value), prefix);
}

void VString::FromHexLong(char value, bool prefix)
{
    StringFromHexLong<uint8>(*this, static_cast<uint8>(value), prefix);
}

VString ToString(int value)
{
    VString s;
    s.AppendLong8(value);
    return s;
}

VString ToString(long long value)
{
    VString s;
    s.AppendLong8(value);
    return s;
}

VString ToString(unsigned long long value)
{
    VString s;
    s.AppendULong8(value);
    return s;
}

VString ToString(unsigned long value)
{
    VString s;
    s.AppendULong8(value);
    return s;
}

// ---------------------------------------------------------------------------
// Text to numbers

int64 VString::GetLong8() const
{
    uint64 value = 0;
    bool negative = false;
    bool separatorRead = false;
    UniChar separator = 0;
    for (int32 i = 0; i < fLength; ++i) {
        const UniChar c = fString[i];
        if (c >= u'0' && c <= u'9') {
            value = value * 10 + (c - u'0');
        } else if (c == u'-') {
            if (value == 0)
                negative = true;
        } else {
            if (!separatorRead) {
                separator = DecimalSeparator();
                separatorRead = true;
            }
            if (c == separator)
                break;
        }
    }
    if (negative)
        value = 0 - value;
    return static_cast<int64>(value);
}

int32 VString::GetLong() const
{
    const int64 value = GetLong8();
    if (value < std::numeric_limits<int32>::min() || value > std::numeric_limits<int32>::max())
        return 0;
    return static_cast<int32>(value);
}

int16 VString::GetWord() const
{
    const int64 value = GetLong8();
    if (value < std::numeric_limits<int16>::min() || value > std::numeric_limits<int16>::max())
        return 0;
    return static_cast<int16>(value);
}

double VString::GetReal() const
{
    return GetRealCheckOverflow(nullptr);
}

double VString::GetRealCheckOverflow(bool* overflow) const
{
    return RealFromUnits(fString, fLength, overflow);
}

double VString::RealFromUnits(const UniChar* units, int32 length, bool* overflow)
{
    if (overflow != nullptr)
        *overflow = false;
    // A number is ASCII: the text is read up to its first other code unit,
    // which ends the number as it would end it in the UTF-8 form.
    char stack[128];
    std::string heap;
    char* bytes = stack;
    int32 count = 0;
    while (count < length && units[count] < 0x80)
        ++count;
    if (count > static_cast<int32>(sizeof stack)) {
        heap.resize(static_cast<size_t>(count));
        bytes = heap.data();
    }
    for (int32 i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(units[i]);
    return platform::ReadCReal(bytes, static_cast<size_t>(count), nullptr, overflow);
}

uint8 VString::GetBoolean() const
{
    static constexpr UniChar kTrue[] = u"true";
    VIntlMgr* intl = VTask::GetCurrentIntlManager();
    if (intl == nullptr) {
        if (fLength != 4)
            return 0;
        for (int32 i = 0; i < 4; ++i) {
            UniChar c = fString[i];
            if (c >= u'A' && c <= u'Z')
                c = static_cast<UniChar>(c - u'A' + u'a');
            if (c != kTrue[i])
                return 0;
        }
        return 1;
    }
    return intl->EqualString(fString, fLength, kTrue, 4, false) ? 1 : 0;
}

uint64 VString::GetHexLong() const
{
    uint64 value = 0;
    for (int32 i = 0; i < fLength; ++i) {
        const UniChar c = fString[i];
        if (c >= u'0' && c <= u'9')
            value = (value << 4) | static_cast<uint64>(c - u'0');
        else if (c >= u'A' && c <= u'F')
            value = (value << 4) | static_cast<uint64>(c - u'A' + 10);
        else if (c >= u'a' && c <= u'f')
            value = (value << 4) | static_cast<uint64>(c - u'a' + 10);
    }
    return value;
}

uint32 VString::GetOsType() const
{
    unsigned char bytes[4] = {' ', ' ', ' ', ' '};
    // At most 4 code units give the first 4 bytes of the UTF-8 form.
    const auto units = static_cast<size_t>(fLength < 4 ? fLength : 4);
    unsigned char encoded[16];
    const size_t written = VUnicodeCodec::Encode(fString, units, VTC_UTF_8, encoded, sizeof encoded, nullptr);
    std::memcpy(bytes, encoded, written < 4 ? written : 4);
    return (static_cast<uint32>(bytes[0]) << 24) | (static_cast<uint32>(bytes[1]) << 16) |
           (static_cast<uint32>(bytes[2]) << 8) | static_cast<uint32>(bytes[3]);
}

VString& VString::AppendValue(const VValueSingle& value)
{
    VStr<255> text;
    value.GetString(text);
    return AppendString(text);
}

}  // namespace vemo
