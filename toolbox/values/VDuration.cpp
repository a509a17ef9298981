/*
 * Holds a signed span of time as a 64-bit count of milliseconds and converts it to and from
 * numbers, text, JSON and ISO 8601. Most setters compute a count and hand it to _Set, which also
 * marks the value not null; methods that copy another value's null state must do so after that
 * call. Plain number conversions work in seconds, whereas storage, streams and JSON strings use
 * milliseconds. Sums and products built with Sum and Mul stop at the ends of the 64-bit range
 * instead of wrapping.
 */
#include "toolbox/values/VDuration.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VScalarSupport.h"
#include "toolbox/values/VTime.h"

namespace vemo {

const VValueInfo_scalar<VDuration, VK_DURATION, int64> VDuration::sInfo;

namespace {

int64 Truncate(double x)
{
    return scalar::TruncateReal<int64>(x);
}

// Products and sums beyond 64 bits stop at the end of the range.
int64 Mul(int64 a, int64 b)
{
    int64 r = 0;
    // A product with a zero operand cannot overflow, so comparing the two signs is enough to pick
    // the end of the range.
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
    return r;
}

int64 Sum(int64 a, int64 b)
{
    int64 r = 0;
    // Addition overflows only when both operands have the same sign, so the sign of b alone tells
    // the direction.
    if (__builtin_add_overflow(a, b, &r))
        return b < 0 ? INT64_MIN : INT64_MAX;
    return r;
}

int64 Sum(int64 a, int64 b, int64 c, int64 d, int64 e)
{
    // Each step is limited on its own from left to right, so a sum stopped at the maximum can
    // still be lowered by a later negative term.
    return Sum(Sum(Sum(Sum(a, b), c), d), e);
}

}  // namespace

VDuration::VDuration(const VDuration& other) : VValueSingle(other), fMs(other.fMs)
{
    // Copying the base part may bring the source's null state along; clearing it makes a copy of a
    // null duration a non-null one with the same count.
    SetNull(false);
}

VDuration VDuration::operator=(const VDuration& other)
{
    // This ends in _Set, so the target is not null afterwards even when the source is.
    FromDuration(other);
    return *this;
}

void VDuration::_Set(int64 milliseconds)
{
    fMs = milliseconds;
    _MarkWritten(false);
}

const VValueInfo* VDuration::GetValueInfo() const
{
    return &sInfo;
}

void VDuration::Clear()
{
    _Set(0);
}

VValue* VDuration::Clone() const
{
    return new VDuration(*this);
}

bool VDuration::CanBeEvaluated() const
{
    return true;
}

void VDuration::FromNbMilliseconds(int64 n)
{
    _Set(n);
}
void VDuration::FromNbSeconds(int64 n)
{
    _Set(Mul(n, kSecond));
}
void VDuration::FromNbMinutes(int64 n)
{
    _Set(Mul(n, kMinute));
}
void VDuration::FromNbHours(int64 n)
{
    _Set(Mul(n, kHour));
}
void VDuration::FromNbDays(int64 n)
{
    _Set(Mul(n, kDay));
}

void VDuration::SetDuration(int32 days, int32 hours, int32 minutes, int32 seconds, int32 milliseconds)
{
    // Parts need not be within their usual limits, they are simply added: 1 hour and 90 minutes
    // give 3,600,000 + 5,400,000 = 9,000,000.
    _Set(days * kDay + hours * kHour + minutes * kMinute + seconds * kSecond + milliseconds);
}

void VDuration::FromDecimalHour(double hours)
{
    // The fraction of an hour is kept down to the millisecond: 1.5 gives 5,400,000.
    _Set(Truncate(hours * static_cast<double>(kHour)));
}

void VDuration::AddMilliseconds(int64 n)
{
    // Like the other Add methods that go through _Set, this works on the stored count and leaves a
    // null duration not null.
    _Set(Sum(fMs, n));
}
void VDuration::AddSeconds(int32 n)
{
    _Set(Sum(fMs, n * kSecond));
}
void VDuration::AddMinutes(int32 n)
{
    _Set(Sum(fMs, n * kMinute));
}
void VDuration::AddHours(int32 n)
{
    _Set(Sum(fMs, n * kHour));
}
void VDuration::AddDays(int32 n)
{
    _Set(Sum(fMs, n * kDay));
}

void VDuration::AddDuration(int32 days, int32 hours, int32 minutes, int32 seconds, int32 milliseconds)
{
    _Set(Sum(fMs, days * kDay + hours * kHour + minutes * kMinute + seconds * kSecond + milliseconds));
}

void VDuration::AddDecimalHour(double hours)
{
    _Set(Sum(fMs, Truncate(hours * static_cast<double>(kHour))));
}

void VDuration::AdjustDay(int32 d)
{
    // The remainder keeps the part below one day and the whole days are replaced: 1 day 2 hours
    // with d = 3 becomes 3 days 2 hours. The remainder has the sign of the count, so -2 hours with
    // d = 1 gives 22 hours.
    _Set(Sum(fMs % kDay, d * kDay));
}
void VDuration::AdjustHour(int32 h)
{
    // Moves the count by the difference between the wanted and the current hour, leaving the other
    // parts alone; going from hour 2 to hour 5 adds 3 hours. The current part is widened first so
    // that the subtraction is done in 64 bits. The minute, second and millisecond forms work the
    // same way.
    _Set(Sum(fMs, (h - static_cast<int64>(GetHour())) * kHour));
}
void VDuration::AdjustMinute(int32 m)
{
    _Set(Sum(fMs, (m - static_cast<int64>(GetMinute())) * kMinute));
}
void VDuration::AdjustSecond(int32 s)
{
    _Set(Sum(fMs, (s - static_cast<int64>(GetSecond())) * kSecond));
}
void VDuration::AdjustMillisecond(int32 x)
{
    _Set(Sum(fMs, x - static_cast<int64>(GetMillisecond())));
}

void VDuration::Multiply(double factor)
{
    // Written directly, not through _Set, so a null duration stays null. The count passes through
    // a double, which cannot hold every integer beyond 2^53 exactly.
    fMs = Truncate(static_cast<double>(fMs) * factor);
}

void VDuration::Divide(double divisor)
{
    fMs = Truncate(static_cast<double>(fMs) / divisor);
}

void VDuration::Add(const VDuration& other)
{
    fMs = Sum(fMs, other.fMs);
}

void VDuration::Substract(const VDuration& other)
{
    // INT64_MIN has no positive counterpart in 64 bits, so its negation is added in two steps,
    // INT64_MAX and then 1. With a count of -5 this gives INT64_MAX - 4, the exact result; with 0
    // or more it stops at INT64_MAX.
    fMs = other.fMs == INT64_MIN ? Sum(Sum(fMs, INT64_MAX), 1) : Sum(fMs, -other.fMs);
}

double VDuration::Divide(const VDuration& other) const
{
    // The plain ratio of the two counts: 3 hours by 2 hours gives 1.5.
    return static_cast<double>(fMs) / static_cast<double>(other.fMs);
}

void VDuration::Remainder(const VDuration& other)
{
    // A zero divisor leaves the count unchanged. INT64_MIN % -1 overflows in C++, so that pair is
    // kept out and gets its mathematical remainder, 0, below. Otherwise the result has the sign of
    // this count: -7 by 3 gives -1.
    if (other.fMs != 0 && !(other.fMs == -1 && fMs == INT64_MIN))
        fMs %= other.fMs;
    else if (other.fMs == -1)
        fMs = 0;
}

void VDuration::GetDuration(int32& days, int32& hours, int32& minutes, int32& seconds, int32& milliseconds) const
{
    // Null is reported as -1 in all five parts, so GetFormattedString prints "-1:-1:-1:-1:-1" for
    // it.
    if (IsNull()) {
        days = hours = minutes = seconds = milliseconds = -1;
        return;
    }
    days = GetDay();
    hours = GetHour();
    minutes = GetMinute();
    seconds = GetSecond();
    milliseconds = GetMillisecond();
}

CompareResult VDuration::CompareTo(const VDuration& other) const
{
    return scalar::CompareNumbers(fMs, other.fMs);
}

CompareResult VDuration::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    // Whole milliseconds compare exactly, so neither the epsilon nor the text options play a part.
    return CompareTo(*static_cast<const VDuration*>(other));
}

bool VDuration::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return fMs == static_cast<const VDuration*>(other)->fMs;
}

CompareResult VDuration::CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return scalar::CompareNumbers(fMs, scalar::LoadRaw<int64>(data));
}

bool VDuration::EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return fMs == scalar::LoadRaw<int64>(data);
}

CompareResult VDuration::CompareToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return CompareTo(*static_cast<const VDuration*>(other));
}

bool VDuration::EqualToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return fMs == static_cast<const VDuration*>(other)->fMs;
}

bool VDuration::FromValueSameKind(const VValue* other)
{
    const auto* source = static_cast<const VDuration*>(other);
    FromDuration(*source);
    // FromDuration has just marked this value not null, so the source's null state must be set
    // after it.
    SetNull(source->IsNull());
    return true;
}

CompareResult VDuration::CompareToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(fMs, scalar::LoadRaw<int64>(data));
}

bool VDuration::EqualToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return fMs == scalar::LoadRaw<int64>(data);
}

const void* VDuration::LoadFromPtr(const void* data, bool /*reserved*/)
{
    // The packed form is the bare count with no room for null, so a loaded duration is not null.
    _Set(scalar::LoadRaw<int64>(data));
    return static_cast<const char*>(data) + sizeof fMs;
}

void* VDuration::WriteToPtr(void* data, bool /*reserved*/, size_t /*maxBytes*/) const
{
    return scalar::StoreRaw(data, fMs);
}

size_t VDuration::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return sizeof fMs;
}

VError VDuration::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int64 value = 0;
    const VError error = scalar::ReadNumber(stream, value);
    // The count is replaced even when an error is returned, and the null flag is left as it was.
    fMs = value;
    return error;
}

VError VDuration::WriteToStream(VStream* stream, int32 /*param*/) const
{
    return scalar::WriteNumber(stream, fMs);
}

size_t VDuration::GetStreamSpace() const
{
    return sizeof fMs;
}

uint8 VDuration::GetBoolean() const
{
    return fMs != 0 ? 1 : 0;
}
char VDuration::GetByte() const
{
    // Whole seconds, low 8 bits kept: 300 seconds give 44.
    return static_cast<char>(fMs / kSecond);
}
int16 VDuration::GetWord() const
{
    return static_cast<int16>(fMs / kSecond);
}
int32 VDuration::GetLong() const
{
    return static_cast<int32>(fMs / kSecond);
}
int64 VDuration::GetLong8() const
{
    return fMs / kSecond;
}
int64 VDuration::GetLong8OrMilliSeconds() const
{
    // Unlike GetLong8, this does not reduce to seconds: a count of 1,500 gives 1,500 here and 1
    // there.
    return fMs;
}
double VDuration::GetReal() const
{
    return static_cast<double>(fMs) / 1000.0;
}

void VDuration::GetDuration(VDuration& out) const
{
    // Only the count is passed on. The null flag of the target is not touched, which is why
    // FromValue and FromRESTValue set it themselves.
    out.fMs = fMs;
}

void VDuration::GetString(VString& out) const
{
    out.Clear();
    // Null yields the cleared text; otherwise the number is in milliseconds, the unit
    // FromJSONString reads.
    if (!IsNull())
        out.FromLong8(fMs);
}

void VDuration::GetValue(VValueSingle& out) const
{
    out.FromDuration(*this);
}

void VDuration::GetFormattedString(VString& out) const
{
    int32 d, h, m, s, x;
    GetDuration(d, h, m, s, x);
    // The parts are appended, so text already in the target stays in front of them.
    out.AppendPrintf("%d:%d:%d:%d:%d", d, h, m, s, x);
}

void VDuration::FromBoolean(uint8 value)
{
    // True counts as one second, in line with the other numeric setters.
    _Set(value ? kSecond : 0);
}
void VDuration::FromByte(char value)
{
    _Set(value * kSecond);
}
void VDuration::FromWord(int16 value)
{
    _Set(value * kSecond);
}
void VDuration::FromLong(int32 value)
{
    _Set(value * kSecond);
}
void VDuration::FromLong8(int64 value)
{
    _Set(Mul(value, kSecond));
}
void VDuration::FromReal(double value)
{
    _Set(Truncate(value * 1000.0));
}

void VDuration::FromDuration(const VDuration& other)
{
    _Set(other.fMs);
}

void VDuration::FromString(const VString& text)
{
    // A result of 0 takes the whole text as one number of seconds, so "90" gives 90,000.
    if (text.FindUniChar(':') == 0) {
        _Set(Mul(text.GetLong8(), kSecond));
        return;
    }
    std::vector<VString> items;
    text.GetSubStrings(':', items, true, true);
    int64 n[4] = {0, 0, 0, 0};
    // Empty items count as zero, and items after the fourth are ignored.
    for (size_t i = 0; i < items.size() && i < 4; ++i)
        n[i] = items[i].GetLength() == 0 ? 0 : items[i].GetLong8();
    // The number of items decides what the first one means. "2:30" is minutes and seconds, 120,000
    // + 30,000 = 150,000; "1:02:03" starts with hours and gives 3,723,000; a fourth item adds
    // milliseconds.
    if (items.size() == 2)
        _Set(Sum(Mul(n[0], kMinute), Mul(n[1], kSecond)));
    else if (items.size() == 3)
        _Set(Sum(Mul(n[0], kHour), Mul(n[1], kMinute), Mul(n[2], kSecond), 0, 0));
    else
        _Set(Sum(Mul(n[0], kHour), Mul(n[1], kMinute), Mul(n[2], kSecond), n[3], 0));
}

void VDuration::FromValue(const VValueSingle& value)
{
    VDuration temp;
    value.GetDuration(temp);
    _Set(temp.fMs);
    // This has to follow _Set, which would otherwise wipe the null state again.
    SetNull(value.IsNull());
}

void VDuration::FromRESTValue(const VValueSingle& value)
{
    // A non-zero integer reading is taken as milliseconds. Only when it is zero does the value's
    // own conversion to a duration decide.
    const int64 n = value.GetLong8();
    if (n != 0) {
        _Set(n);
    } else {
        VDuration temp;
        value.GetDuration(temp);
        _Set(temp.fMs);
    }
    SetNull(value.IsNull());
}

void VDuration::ToISO8601(int64 ms, VString& out)
{
    // A negative duration is the span of its magnitude with a leading '-'.
    const bool negative = ms < 0;
    // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude 2^63 does not fit
    // in a signed 64-bit integer.
    const uint64 magnitude = negative ? 0 - static_cast<uint64>(ms) : static_cast<uint64>(ms);
    // Days are the largest unit written. 90,061,001 splits into 1 day, 1 hour, 1 minute, 1 second
    // and 1 millisecond, giving "P1DT1H1M1.00100000000000S".
    const uint64 d = magnitude / kDay;
    const uint64 h = (magnitude % kDay) / kHour;
    const uint64 m = (magnitude % kHour) / kMinute;
    const uint64 s = (magnitude % kMinute) / kSecond;
    const uint64 x = magnitude % kSecond;
    char buffer[256];
    const char* sign = negative ? "-" : "";
    const auto ul = [](uint64 v) { return static_cast<unsigned long long>(v); };
    // Seconds with a fraction are written with 14 decimals and a '.', never
    // in the process locale's form.
    char seconds[64] = "";
    if (x != 0) {
        const double value = static_cast<double>(x) / 1000.0 + static_cast<double>(s);
        // std::to_chars writes no terminator, so one byte of the buffer is held back for the zero
        // stored after it.
        const std::to_chars_result written =
            std::to_chars(seconds, seconds + sizeof seconds - 1, value, std::chars_format::fixed, 14);
        *written.ptr = 0;
    }
    // The day part is left out when it is zero, but hours, minutes and seconds are always written:
    // a zero duration is "PT0H0M0S".
    if (d != 0 && x != 0)
        std::snprintf(buffer, sizeof buffer, "%sP%lluDT%lluH%lluM%sS", sign, ul(d), ul(h), ul(m), seconds);
    else if (d != 0)
        std::snprintf(buffer, sizeof buffer, "%sP%lluDT%lluH%lluM%lluS", sign, ul(d), ul(h), ul(m), ul(s));
    else if (x != 0)
        std::snprintf(buffer, sizeof buffer, "%sPT%lluH%lluM%sS", sign, ul(h), ul(m), seconds);
    else
        std::snprintf(buffer, sizeof buffer, "%sPT%lluH%lluM%lluS", sign, ul(h), ul(m), ul(s));
    out.FromCString(buffer);
}

bool VDuration::ParseISO8601(const char* text, int64& milliseconds)
{
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    if (*p != 'P')
        return false;
    ++p;
    bool timePart = false;
    bool any = false;
    // The magnitude, up to 2^63 for a negative duration (the writer's text of
    // the most negative count reads back).
    const uint64 limit = negative ? static_cast<uint64>(INT64_MAX) + 1 : static_cast<uint64>(INT64_MAX);
    uint64 total = 0;
    while (*p != 0) {
        // Only the first 'T' switches to the time part; a second one is read as a number without
        // digits and refused.
        if (*p == 'T' && !timePart) {
            timePart = true;
            ++p;
            continue;
        }
        // A number: digits with an optional fraction after '.' or ','. The
        // fraction is kept as decimal digits, so that the part is exact
        // ("1.001S" is 1,001 milliseconds, not 1,000.999...).
        uint64 whole = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            // Checked before each further digit, this keeps the number near 10^16 at most, well
            // within 64 bits.
            if (whole > 1000000000000000ULL)
                return false;
            whole = whole * 10 + static_cast<uint64>(*p - '0');
            ++p;
            ++digits;
        }
        uint64 fraction = 0;
        uint64 scale = 1;
        if (*p == '.' || *p == ',') {
            ++p;
            while (*p >= '0' && *p <= '9') {
                // At most 18 fraction digits are used, so both the fraction and its scale fit in
                // 64 bits; later digits are skipped but still accepted.
                if (scale < 1000000000000000000ULL) {
                    fraction = fraction * 10 + static_cast<uint64>(*p - '0');
                    scale *= 10;
                }
                ++p;
                ++digits;
            }
        }
        // Digits on either side of the separator are enough: ".5S" and "1.S" pass, a lone "." does
        // not.
        if (digits == 0)
            return false;
        uint64 unit = 0;
        const char designator = *p;
        if (!timePart) {
            // 'M' means months here and minutes after the 'T'. Years and months have fixed lengths
            // of 360 and 30 days, so "P1Y" equals "P12M".
            switch (designator) {
                case 'Y': unit = 360 * kDay; break;
                case 'M': unit = 30 * kDay; break;
                case 'W': unit = 7 * kDay; break;
                case 'D': unit = kDay; break;
                default: return false;
            }
        } else {
            switch (designator) {
                case 'H': unit = kHour; break;
                case 'M': unit = kMinute; break;
                case 'S': unit = kSecond; break;
                default: return false;
            }
        }
        // The end of the text has been refused as a designator above, so this step cannot move
        // past the terminator.
        ++p;
        // The products may exceed 64 bits, hence the wider type. Multiplying before dividing keeps
        // the fraction exact: "0.5H" gives 5 * 3,600,000 / 10 = 1,800,000. Anything below a
        // millisecond is dropped.
        const unsigned __int128 part =
            static_cast<unsigned __int128>(whole) * unit + static_cast<unsigned __int128>(fraction) * unit / scale;
        // The total never exceeds the limit, so the subtraction cannot wrap, and testing before
        // adding keeps it that way.
        if (part > limit - total)
            return false;
        total += static_cast<uint64>(part);
        any = true;
    }
    // "P" and "PT" carry no number and are refused; on every failure the caller's variable is left
    // unchanged.
    if (!any)
        return false;
    milliseconds = negative ? static_cast<int64>(0 - total) : static_cast<int64>(total);
    return true;
}

void VDuration::GetXMLString(VString& out, uint32 options) const
{
    // Without option bit 1 the text is whole seconds, a fraction being dropped, and null is not
    // looked at.
    if ((options & 1) == 0) {
        out.FromLong8(fMs / kSecond);
        return;
    }
    if (IsNull()) {
        // A fixed text stands for null. ParseISO8601 refuses it because a '-' follows the 'P', so
        // FromXMLString reads it as a zero duration.
        out.FromCString("P-1DT-1H-1M-1.00100000000000S");
        return;
    }
    ToISO8601(fMs, out);
}

bool VDuration::FromXMLString(const VString& text)
{
    // Missing units are taken as 0, so an empty or one-character text can be tested without
    // reading past its end.
    const UniChar first = text.GetLength() > 0 ? text.GetCPointer()[0] : 0;
    const UniChar second = text.GetLength() > 1 ? text.GetCPointer()[1] : 0;
    if (first == 'P' || ((first == '-' || first == '+') && second == 'P')) {
        int64 ms = 0;
        const std::string utf8 = to_string(text);
        // A malformed ISO 8601 text becomes a zero duration, and the method still answers true.
        if (!ParseISO8601(utf8.c_str(), ms))
            ms = 0;
        _Set(ms);
        return true;
    }
    FromString(text);
    return true;
}

VError VDuration::GetJSONString(VString& text, uint32 /*options*/) const
{
    text.FromLong8(fMs);
    return VE_OK;
}

VError VDuration::FromJSONString(const VString& text, uint32 /*options*/)
{
    _Set(text.GetLong8());
    return VE_OK;
}

VError VDuration::GetJSONValue(VJSONValue& json, uint32 options) const
{
    // Null wins over both options, and bit 4 wins over bit 2. With neither bit the number is in
    // seconds: 1,500 gives 1.5, or 1500 with bit 2.
    if (IsNull()) {
        json.SetNull();
    } else if ((options & 4) != 0) {
        // Hours are not split into days, so 90,061,001 gives "25:01:01"; milliseconds are dropped.
        const int64 hours = fMs / kHour;
        const int64 minutes = fMs / kMinute - hours * 60;
        const int64 seconds = fMs / kSecond - (fMs / kMinute) * 60;
        VString text;
        text.AppendPrintf("%lld:%s%lld:%s%lld", static_cast<long long>(hours), minutes <= 9 ? "0" : "",
                          static_cast<long long>(minutes), seconds <= 9 ? "0" : "", static_cast<long long>(seconds));
        json.SetString(text);
    } else if ((options & 2) != 0) {
        json.SetNumber(static_cast<double>(fMs));
    } else {
        json.SetNumber(static_cast<double>(fMs) / 1000.0);
    }
    return VE_OK;
}

VError VDuration::FromJSONValue(const VJSONValue& json)
{
    if (json.IsNull()) {
        // Only the null flag changes; the earlier count stays in place.
        SetNull(true);
        return VE_OK;
    }
    // The number is read as seconds, the form GetJSONValue writes when neither option bit is set.
    _Set(Truncate(json.GetNumber() * 1000.0));
    return VE_OK;
}

CompareResult VDuration::CompareTo(const VValueSingle& other, bool /*diacritical*/) const
{
    VDuration temp;
    // The other value is converted to a duration first, so both sides are compared in
    // milliseconds.
    other.GetDuration(temp);
    return CompareTo(temp);
}

}  // namespace vemo
