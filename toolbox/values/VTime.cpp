#include "toolbox/values/VTime.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/TimeZone.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VScalarSupport.h"
#include "toolbox/foundation/VASCII.h"

namespace vemo {

const VValueInfo_scalar<VTime, VK_TIME, uint64> VTime::sInfo;

namespace {

constexpr int16 kMonthLength[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before each month in a year that begins on 1 March.
constexpr int16 kDaysBeforeMonth[13] = {0, 306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
constexpr const char* kWeekDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kNullRfc3339 = "0000-00-00T00:00:00Z";
// Day number of 1 January 1970.
constexpr int64 kUnixEpochDay = 2440587;

int64 FloorDiv(int64 a, int64 b)
{
    int64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int64 DayNumber(int64 year, int32 month, int64 day)
{
    if (month < 0 || month > 12)
        month = 0;
    const int64 y = (month == 1 || month == 2) ? year - 1 : year;
    const int64 n = day + kDaysBeforeMonth[month] + 365 * y;
    return n + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400) + 1721118;
}

int32 MonthLength(int32 year, int32 month)
{
    if (month == 2)
        return VTime::IsLeapYear(year) ? 29 : 28;
    return kMonthLength[month];
}

// Month and day from the day count e of a year beginning on 1 March; the year
// grows by one for January and February.
void MonthAndDay(int64 e, int64& yearShift, int32& month, int32& day)
{
    const int64 c = (5 * e + 456) / 153;
    day = static_cast<int32>(e + (457 - 153 * c) / 5);
    if (c > 12) {
        yearShift = 1;
        month = static_cast<int32>(c - 12);
    } else {
        yearShift = 0;
        month = static_cast<int32>(c);
    }
}

// The text's first 255 bytes of UTF-8 in the caller's buffer of 256.
std::string_view ToUTF8(const VString& text, char* buffer)
{
    // ASCII text, the usual case, needs no converter.
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength() < 255 ? text.GetLength() : 255;
    bool ascii = true;
    for (int32 i = 0; i < length && ascii; ++i)
        ascii = units[i] < 0x80;
    if (ascii) {
        for (int32 i = 0; i < length; ++i)
            buffer[i] = static_cast<char>(units[i]);
        return std::string_view(buffer, static_cast<size_t>(length));
    }
    const size_t size = text.ToBlock(buffer, 255, VTC_UTF_8, false, false);
    return std::string_view(buffer, size < 256 ? size : 255);
}

// Reads at most `width` digits (0: any number) at `pos`, with an optional
// sign when `sign` is set; false when no digit is there.
bool ReadNumber(std::string_view s, size_t& pos, int width, bool sign, int64& value)
{
    size_t p = pos;
    bool negative = false;
    if (sign && p < s.size() && (s[p] == '-' || s[p] == '+')) {
        negative = s[p] == '-';
        ++p;
    }
    int64 v = 0;
    int digits = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9' && (width == 0 || digits < width)) {
        if (v < 100000000000LL)
            v = v * 10 + (s[p] - '0');
        ++p;
        ++digits;
    }
    if (digits == 0)
        return false;
    value = negative ? -v : v;
    pos = p;
    return true;
}

bool Expect(std::string_view s, size_t& pos, char c)
{
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The milliseconds of a fraction ".ddd": the first three digits exactly,
// later ones dropped.
int32 ReadFraction(std::string_view s, size_t& pos)
{
    if (pos >= s.size() || (s[pos] != '.' && s[pos] != ','))
        return 0;
    size_t p = pos + 1;
    int32 ms = 0;
    int digits = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        if (digits < 3) {
            ms = ms * 10 + (s[p] - '0');
            ++digits;
        }
        ++p;
    }
    if (p == pos + 1)
        return 0;
    while (digits < 3) {
        ms *= 10;
        ++digits;
    }
    pos = p;
    return ms;
}

}  // namespace

VTime::VTime(VTimeInitParam init)
{
    if (init == eTimeInitNow)
        Now(*this);
    SetNull(false);
}

VTime::VTime(uint64 stamp)
{
    FromStamp(stamp);
}

VTime::VTime(const uint64* stamp, bool init)
{
    if (!init)
        FromStamp(*stamp);
}

VTime::VTime(const VTime& other)
    : VValueSingle(other), fYear(other.fYear), fMonth(other.fMonth), fDay(other.fDay), fMs(other.fMs)
{
}

VTime VTime::operator=(const VTime& other)
{
    FromTime(other);
    return *this;
}

void VTime::_SetFields(int16 year, int8 month, int8 day, int32 ms)
{
    fYear = year;
    fMonth = month;
    fDay = day;
    fMs = ms;
}

const VValueInfo* VTime::GetValueInfo() const
{
    return &sInfo;
}

void VTime::Clear()
{
    _SetFields(0, 0, 0, 0);
    _MarkWritten(false);
}

VValue* VTime::Clone() const
{
    return new VTime(*this);
}

bool VTime::CanBeEvaluated() const
{
    return true;
}

void VTime::FromStamp(uint64 stamp)
{
    _SetFields(static_cast<int16>(stamp >> 48), static_cast<int8>((stamp >> 40) & 0xFF),
               static_cast<int8>((stamp >> 32) & 0xFF), static_cast<int32>(stamp & 0xFFFFFFFFu));
    _MarkWritten(false);
}

uint64 VTime::GetStamp() const
{
    return (static_cast<uint64>(static_cast<uint16>(fYear)) << 48) |
           (static_cast<uint64>(static_cast<uint8>(fMonth)) << 40) |
           (static_cast<uint64>(static_cast<uint8>(fDay)) << 32) | static_cast<uint32>(fMs);
}

void VTime::FromUTCTime(int16 year, int16 month, int16 day, int16 hour, int16 minute, int16 second,
                        int16 millisecond)
{
    // Formed in 64 bits: an untested time of day may be far beyond a day.
    const auto ms = static_cast<int32>(static_cast<int64>(hour) * 3600000 + static_cast<int64>(minute) * 60000 +
                                       static_cast<int64>(second) * 1000 + millisecond);
    if (year == 0 && month == 0 && day == 0) {
        _SetFields(0, 0, 0, ms);
        _MarkWritten(false);
        return;
    }
    const bool timeValid = static_cast<uint16>(millisecond) <= 999 && static_cast<uint16>(second) <= 59 &&
                           static_cast<uint16>(minute) <= 59 && static_cast<uint16>(hour) <= 23;
    if (CheckDate(year, month, day) && timeValid) {
        _SetFields(year, static_cast<int8>(month), static_cast<int8>(day), ms);
        _MarkWritten(false);
        return;
    }
    Clear();
    SetNull(true);
}

void VTime::GetUTCTime(int16& year, int16& month, int16& day, int16& hour, int16& minute, int16& second,
                       int16& millisecond) const
{
    if (IsNull()) {
        year = month = day = hour = minute = second = millisecond = 0;
        return;
    }
    year = fYear;
    month = fMonth;
    day = fDay;
    hour = static_cast<int16>(fMs / 3600000);
    minute = static_cast<int16>((fMs / 60000) % 60);
    second = static_cast<int16>((fMs / 1000) % 60);
    millisecond = static_cast<int16>(fMs % 1000);
}

void VTime::_LocalFields(short* f) const
{
    GetUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    VSystem::UTCToLocalTime(f);
}

void VTime::_FromLocalFields(short* f)
{
    // Fields the conversion would normalise (month 0, 31 February, hour 24)
    // are refused before it, as FromUTCTime refuses them.
    const bool zeroDate = f[0] == 0 && f[1] == 0 && f[2] == 0;
    const bool timeValid = static_cast<uint16>(f[6]) <= 999 && static_cast<uint16>(f[5]) <= 59 &&
                           static_cast<uint16>(f[4]) <= 59 && static_cast<uint16>(f[3]) <= 23;
    if (!zeroDate && (!CheckDate(f[0], f[1], f[2]) || !timeValid)) {
        Clear();
        SetNull(true);
        return;
    }
    VSystem::LocalToUTCTime(f);
    FromUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

void VTime::FromLocalTime(int16 year, int16 month, int16 day, int16 hour, int16 minute, int16 second,
                          int16 millisecond)
{
    short f[7] = {year, month, day, hour, minute, second, millisecond};
    _FromLocalFields(f);
}

void VTime::GetLocalTime(int16& year, int16& month, int16& day, int16& hour, int16& minute, int16& second,
                         int16& millisecond) const
{
    short f[7];
    _LocalFields(f);
    year = f[0];
    month = f[1];
    day = f[2];
    hour = f[3];
    minute = f[4];
    second = f[5];
    millisecond = f[6];
}

void VTime::Now(VTime& out)
{
    short f[7];
    VSystem::GetSystemUTCTime(f);
    out.FromUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

void VTime::FromSystemTime()
{
    short f[7];
    VSystem::GetSystemUTCTime(f);
    _SetFields(f[0], static_cast<int8>(f[1]), static_cast<int8>(f[2]),
               f[3] * 3600000 + f[4] * 60000 + f[5] * 1000 + f[6]);
    _MarkWritten(false);
}

void VTime::FromToday(int32 milliseconds)
{
    short f[7];
    VSystem::GetSystemLocalTime(f);
    f[3] = f[4] = f[5] = f[6] = 0;
    VSystem::LocalToUTCTime(f);
    FromUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], 0);
    AddMilliseconds(milliseconds);
}

void VTime::NullIfZero()
{
    if (fYear == 0 && fMonth == 0 && fDay == 0)
        SetNull(true);
}

void VTime::FromTime(const VTime& other)
{
    _SetFields(other.fYear, other.fMonth, other.fDay, other.fMs);
    SetNull(other.IsNull());
}

void VTime::GetTime(VTime& out) const
{
    out.FromTime(*this);
}

void VTime::GetValue(VValueSingle& out) const
{
    out.FromTime(*this);
}

void VTime::FromValue(const VValueSingle& value)
{
    value.GetTime(*this);
    SetNull(value.IsNull());
}

bool VTime::FromValueSameKind(const VValue* other)
{
    const auto* source = static_cast<const VTime*>(other);
    FromTime(*source);
    SetNull(source->IsNull());
    return true;
}

double VTime::GetReal() const
{
    return static_cast<double>(GetStamp());
}

int64 VTime::GetLong8OrMilliSeconds() const
{
    return GetMilliseconds();
}

int64 VTime::GetMilliseconds() const
{
    if (IsNull())
        return -1;
    if (fYear == 0 && fMonth == 0 && fDay == 0)
        return 0;
    return DayNumber(fYear, fMonth, fDay) * kMsPerDay + fMs;
}

void VTime::_FromDayNumber(int64 a)
{
    const int64 x = FloorDiv(100 * a - 172111825, 3652425);
    const int64 g = x - FloorDiv(x, 4);
    const int64 b = FloorDiv(100 * a + 100 * g - 172111825, 36525);
    const int64 e = a + g - 365 * b - 1721118 - FloorDiv(b, 4);
    int64 shift = 0;
    int32 month = 0;
    int32 day = 0;
    MonthAndDay(e, shift, month, day);
    fYear = static_cast<int16>(b + shift);
    fMonth = static_cast<int8>(month);
    fDay = static_cast<int8>(day);
}

void VTime::FromMilliseconds(int64 v)
{
    if (v == 0) {
        _SetFields(0, 0, 0, 0);
        _MarkWritten(false);
        return;
    }
    if (v == -1) {
        _MarkWritten(true);
        return;
    }
    const int64 q = FloorDiv(v, kMsPerDay);
    int64 rest = v % kMsPerDay;
    if (rest < 0)
        rest += kMsPerDay;
    _FromDayNumber(q);
    fMs = static_cast<int32>(rest);
    _MarkWritten(false);
}

int64 VTime::GetLocalUnixTime(bool inMilliseconds) const
{
    short f[7];
    _LocalFields(f);
    std::tm record {};
    record.tm_year = f[0] - 1900;
    record.tm_mon = f[1] - 1;
    record.tm_mday = f[2];
    record.tm_hour = f[3];
    record.tm_min = f[4];
    record.tm_sec = f[5];
    record.tm_isdst = -1;
    const int64 seconds = static_cast<int64>(std::mktime(&record));
    return inMilliseconds ? seconds * 1000 + f[6] : seconds;
}

bool VTime::CheckDate(int32 year, int32 month, int32 day)
{
    if (day <= 0 || year < 0 || month < 1 || month > 12 || day > kMonthLength[month])
        return false;
    return !(month == 2 && day == 29 && !IsLeapYear(year));
}

bool VTime::IsLeapYear(int32 year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32 VTime::ComputeJulianDay(int32 year, int32 month, int32 day)
{
    return static_cast<int32>(DayNumber(static_cast<int16>(year), month, day));
}

int32 VTime::ComputeWeekDay(int32 year, int32 month, int32 day)
{
    return static_cast<int32>((static_cast<int64>(ComputeJulianDay(year, month, day)) + 2) % 7);
}

int32 VTime::ComputeYearDay(int32 year, int32 month, int32 day)
{
    return ComputeJulianDay(year, month, day) - ComputeJulianDay(year, 1, 1) + 1;
}

int32 VTime::GetJulianDay() const
{
    return IsNull() ? -1 : ComputeJulianDay(fYear, fMonth, fDay);
}

void VTime::FromJulianDay(int32 dayNumber)
{
    _FromDayNumber(dayNumber);
    fMs = 0;
    SetNull(false);
}

int32 VTime::GetWeekDay() const
{
    return IsNull() ? -1 : ComputeWeekDay(fYear, fMonth, fDay);
}

int32 VTime::GetYearDay() const
{
    return IsNull() ? -1 : ComputeYearDay(fYear, fMonth, fDay);
}

void VTime::GetJulianDate(int16& year, int16& month, int16& day) const
{
    if (IsNull()) {
        year = month = day = 0;
        return;
    }
    const int64 n = DayNumber(fYear, fMonth, fDay);
    const int64 y = FloorDiv(100 * n - 172111625, 36525);
    const int64 e = n - 365 * y - 1721116 - FloorDiv(y, 4);
    int64 shift = 0;
    int32 m = 0;
    int32 d = 0;
    MonthAndDay(e, shift, m, d);
    year = static_cast<int16>(y + shift);
    month = static_cast<int16>(m);
    day = static_cast<int16>(d);
}

void VTime::FromJulianDate(int16 year, int16 month, int16 day)
{
    if (month < 1 || month > 12 || day < 1 || day > kMonthLength[month] ||
        (month == 2 && day == 29 && year % 4 != 0)) {
        SetNull(true);
        return;
    }
    const int64 y = (month == 1 || month == 2) ? year - 1 : year;
    const int64 n = day + kDaysBeforeMonth[month] + 365 * y + FloorDiv(y, 4) + 1721116;
    _FromDayNumber(n);
    fMs = 0;
    SetNull(false);
}

void VTime::Add(const VDuration& duration)
{
    AddMilliseconds(duration.ConvertToMilliseconds());
}

void VTime::Substract(const VDuration& duration)
{
    int64 difference = 0;
    // A difference beyond 64 bits stops at the end of the range.
    if (__builtin_sub_overflow(GetMilliseconds(), duration.ConvertToMilliseconds(), &difference))
        difference = duration.ConvertToMilliseconds() > 0 ? INT64_MIN : INT64_MAX;
    FromMilliseconds(difference);
}

void VTime::Substract(const VTime& other, VDuration& result) const
{
    result.FromNbMilliseconds(GetMilliseconds() - other.GetMilliseconds());
}

void VTime::AddDays(int32 n)
{
    AddMilliseconds(static_cast<int64>(n) * kMsPerDay);
}

void VTime::AddHours(int32 n)
{
    AddMilliseconds(static_cast<int64>(n) * 3600000);
}

void VTime::AddMinutes(int32 n)
{
    AddMilliseconds(static_cast<int64>(n) * 60000);
}

void VTime::AddSeconds(int32 n)
{
    AddMilliseconds(static_cast<int64>(n) * 1000);
}

void VTime::AddMilliseconds(int64 n)
{
    int64 sum = 0;
    // A sum beyond 64 bits stops at the end of the range.
    if (__builtin_add_overflow(GetMilliseconds(), n, &sum))
        sum = n < 0 ? INT64_MIN : INT64_MAX;
    FromMilliseconds(sum);
}

void VTime::AddYears(int32 n)
{
    // The year wraps in its 16 bits, as it always did; the sum itself is
    // formed in 64 bits.
    fYear = static_cast<int16>(static_cast<int64>(fYear) + n);
    if (fMonth == 2 && fDay == 29 && !IsLeapYear(fYear))
        fDay = 28;
}

void VTime::AddMonths(int32 n)
{
    const int64 t = static_cast<int64>(fMonth) - 1 + n;
    const int64 years = FloorDiv(t, 12);
    fYear = static_cast<int16>(fYear + years);
    fMonth = static_cast<int8>(t - 12 * years + 1);
    if (fDay > 0) {
        const int32 length = MonthLength(fYear, fMonth);
        if (fDay > length)
            fDay = static_cast<int8>(length);
    }
}

int32 VTime::_LocalField(int index) const
{
    short f[7];
    _LocalFields(f);
    return f[index];
}

int32 VTime::GetLocalYear() const
{
    return _LocalField(0);
}

int32 VTime::GetLocalMonth() const
{
    return _LocalField(1);
}

int32 VTime::GetLocalDay() const
{
    return _LocalField(2);
}

int32 VTime::GetLocalHour() const
{
    return _LocalField(3);
}

int32 VTime::GetLocalMinute() const
{
    return _LocalField(4);
}

int32 VTime::GetLocalSecond() const
{
    return _LocalField(5);
}

int32 VTime::GetLocalMillisecond() const
{
    return _LocalField(6);
}

VDuration VTime::GetLocalDurationSinceMidnight() const
{
    short f[7];
    _LocalFields(f);
    return VDuration(static_cast<int64>(f[3]) * 3600000 + f[4] * 60000 + f[5] * 1000 + f[6]);
}

void VTime::SetLocalYear(int32 year)
{
    short f[7];
    _LocalFields(f);
    f[0] = static_cast<short>(year);
    _FromLocalFields(f);
}

void VTime::SetLocalMonth(int32 month)
{
    short f[7];
    _LocalFields(f);
    const int64 t = static_cast<int64>(month) - 1;
    const int64 years = FloorDiv(t, 12);
    f[0] = static_cast<short>(f[0] + years);
    f[1] = static_cast<short>(t - 12 * years + 1);
    _FromLocalFields(f);
}

void VTime::SetLocalDay(int32 day)
{
    short f[7];
    _LocalFields(f);
    VTime temp;
    temp.FromUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    const int64 number = static_cast<int64>(temp.GetJulianDay()) + day - f[2];
    temp._FromDayNumber(number);
    f[0] = temp.fYear;
    f[1] = temp.fMonth;
    f[2] = temp.fDay;
    _FromLocalFields(f);
}

namespace {

// A temporary from the local fields with field `index` 0, moved by `delta`
// milliseconds; its fields become the new local fields.
void MoveLocalField(short* f, int index, int64 delta)
{
    f[index] = 0;
    VTime temp;
    temp.FromUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    temp.AddMilliseconds(delta);
    temp.GetUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

}  // namespace

void VTime::SetLocalHour(int32 hour)
{
    short f[7];
    _LocalFields(f);
    MoveLocalField(f, 3, static_cast<int64>(hour) * 3600000);
    _FromLocalFields(f);
}

void VTime::SetLocalMinute(int32 minute)
{
    short f[7];
    _LocalFields(f);
    MoveLocalField(f, 4, static_cast<int64>(minute) * 60000);
    _FromLocalFields(f);
}

void VTime::SetLocalSecond(int32 second)
{
    short f[7];
    _LocalFields(f);
    MoveLocalField(f, 5, static_cast<int64>(second) * 1000);
    _FromLocalFields(f);
}

void VTime::SetLocalMillisecond(int32 millisecond)
{
    short f[7];
    _LocalFields(f);
    MoveLocalField(f, 6, millisecond);
    _FromLocalFields(f);
}

CompareResult VTime::CompareTo(const VTime& other) const
{
    if (fYear != other.fYear)
        return fYear > other.fYear ? CR_BIGGER : CR_SMALLER;
    if (fMonth != other.fMonth)
        return fMonth > other.fMonth ? CR_BIGGER : CR_SMALLER;
    if (fDay != other.fDay)
        return fDay > other.fDay ? CR_BIGGER : CR_SMALLER;
    return scalar::CompareNumbers(fMs, other.fMs);
}

CompareResult VTime::CompareTo(const VValueSingle& other, bool /*diacritical*/) const
{
    VTime temp;
    other.GetTime(temp);
    return CompareTo(temp);
}

CompareResult VTime::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return CompareTo(*static_cast<const VTime*>(other));
}

bool VTime::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return CompareTo(*static_cast<const VTime*>(other)) == CR_EQUAL;
}

CompareResult VTime::CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return CompareTo(VTime(scalar::LoadRaw<uint64>(data)));
}

bool VTime::EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return CompareTo(VTime(scalar::LoadRaw<uint64>(data))) == CR_EQUAL;
}

CompareResult VTime::CompareToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return CompareTo(*static_cast<const VTime*>(other));
}

bool VTime::EqualToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return CompareTo(*static_cast<const VTime*>(other)) == CR_EQUAL;
}

CompareResult VTime::CompareToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return CompareTo(VTime(scalar::LoadRaw<uint64>(data)));
}

bool VTime::EqualToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return CompareTo(VTime(scalar::LoadRaw<uint64>(data))) == CR_EQUAL;
}

const void* VTime::LoadFromPtr(const void* data, bool /*flag*/)
{
    FromStamp(scalar::LoadRaw<uint64>(data));
    return static_cast<const char*>(data) + sizeof(uint64);
}

void* VTime::WriteToPtr(void* data, bool /*flag*/, size_t /*maxBytes*/) const
{
    return scalar::StoreRaw(data, GetStamp());
}

size_t VTime::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return sizeof(uint64);
}

VError VTime::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int16 year = 0;
    int8 month = 0;
    int8 day = 0;
    int32 ms = 0;
    VError error = scalar::ReadNumber(stream, year);
    if (error == VE_OK)
        error = scalar::ReadNumber(stream, month);
    if (error == VE_OK)
        error = scalar::ReadNumber(stream, day);
    if (error == VE_OK)
        error = scalar::ReadNumber(stream, ms);
    // Fields after a failure keep their 0.
    _SetFields(year, month, day, ms);
    return error;
}

VError VTime::WriteToStream(VStream* stream, int32 /*param*/) const
{
    scalar::WriteNumber(stream, fYear);
    scalar::WriteNumber(stream, fMonth);
    scalar::WriteNumber(stream, fDay);
    return scalar::WriteNumber(stream, fMs);
}

size_t VTime::GetStreamSpace() const
{
    return 8;
}

int32 VTime::_LocalOffsetAt() const
{
    if (fYear == 0 && fMonth == 0 && fDay == 0)
        return VSystem::GetGMTOffset(true);
    const int64 seconds = (DayNumber(fYear, fMonth, fDay) - kUnixEpochDay) * 86400 + fMs / 1000;
    return platform::LocalZoneOffsets(seconds).withDaylight;
}

void VTime::GetRfc3339String(VString& out, uint32 options) const
{
    if (IsNull()) {
        out.FromCString(kNullRfc3339);
        return;
    }
    char buffer[255];
    short f[7];
    GetUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    const bool utc = (options & eRfc3339_UTC) != 0;
    int32 offset = 0;
    if (!utc) {
        offset = _LocalOffsetAt();
        if ((options & eRfc3339_LocalNoOffset) == 0 && offset % 60 != 0) {
            // The text holds the offset in whole minutes; the local time
            // written beside it follows that offset, so that the text still
            // names this instant (zones of old had offsets with seconds).
            offset = offset / 60 * 60;
            VTime shifted;
            shifted.FromTime(*this);
            shifted.AddSeconds(offset);
            shifted.GetUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
        } else {
            VSystem::UTCToLocalTime(f);
        }
    }
    const bool timeOnly = (options & eRfc3339_TimeOnly) != 0;
    const bool dateOnly = !timeOnly && (options & eRfc3339_DateOnly) != 0;
    if (!timeOnly && !dateOnly && (options & eRfc3339_ZeroDate) != 0)
        f[0] = f[1] = f[2] = 0;
    const bool withMs = (options & eRfc3339_NoMilliseconds) == 0;
    // The zone: "Z", nothing, or the offset in force at that date.
    char zone[16] = "";
    if (utc) {
        std::snprintf(zone, sizeof zone, "Z");
    } else if ((options & eRfc3339_LocalNoOffset) == 0) {
        const char sign = offset < 0 ? '-' : '+';
        const int32 magnitude = offset < 0 ? -offset : offset;
        std::snprintf(zone, sizeof zone, "%c%02d:%02d", sign, magnitude / 3600, (magnitude % 3600) / 60);
    }
    // The usual UTC date and time with milliseconds, written digit by digit.
    if (utc && !timeOnly && !dateOnly && withMs && f[0] >= 0 && f[0] <= 9999 && f[1] >= 0 && f[1] <= 99 &&
        f[2] >= 0 && f[2] <= 99 && fMs >= 0 && f[3] <= 99) {
        UniChar* units = out.GetCPointerForWrite(24);
        if (units != nullptr) {
            auto put = [&units](int32 value, int width) {
                for (int i = width - 1; i >= 0; --i) {
                    units[i] = static_cast<UniChar>(u'0' + value % 10);
                    value /= 10;
                }
                units += width;
            };
            UniChar* start = units;
            put(f[0], 4);
            *units++ = u'-';
            put(f[1], 2);
            *units++ = u'-';
            put(f[2], 2);
            *units++ = u'T';
            put(f[3], 2);
            *units++ = u':';
            put(f[4], 2);
            *units++ = u':';
            put(f[5], 2);
            *units++ = u'.';
            put(f[6], 3);
            *units++ = u'Z';
            out.Validate(static_cast<int32>(units - start));
            return;
        }
    }
    if (timeOnly)
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d%s", f[3], f[4], f[5], zone);
    else if (dateOnly)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d%s", f[0], f[1], f[2], utc ? "" : zone);
    else if (withMs)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", f[0], f[1], f[2], f[3], f[4],
                      f[5], f[6], zone);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%s", f[0], f[1], f[2], f[3], f[4], f[5],
                      zone);
    out.FromCString(buffer);
}

bool VTime::FromRfc3339String(const VString& text)
{
    if (text.IsNull() || text.GetLength() == 0) {
        SetNull(true);
        return false;
    }
    char bytes[256];
    const std::string_view s = ToUTF8(text, bytes);
    enum Shape { kDateTime, kTime, kDate, kSeconds } shape;
    int64 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int32 ms = 0;
    int items = 0;
    size_t pos = 0;
    const size_t t = s.find('T');
    const size_t colon = s.find(':');
    const size_t dash = s.find('-');
    // Reads "h:m:s.fff" from pos into the time fields, counting items.
    auto readTime = [&](int hourWidth) {
        if (!ReadNumber(s, pos, hourWidth, false, hour))
            return;
        ++items;
        if (!Expect(s, pos, ':') || !ReadNumber(s, pos, 2, false, minute))
            return;
        ++items;
        if (!Expect(s, pos, ':') || !ReadNumber(s, pos, 2, false, second))
            return;
        ++items;
        ms = ReadFraction(s, pos);
    };
    if (t == 10) {
        shape = kDateTime;
        if (ReadNumber(s, pos, 4, true, year)) {
            ++items;
            if (Expect(s, pos, '-') && ReadNumber(s, pos, 2, false, month)) {
                ++items;
                if (Expect(s, pos, '-') && ReadNumber(s, pos, 2, false, day)) {
                    ++items;
                    if (Expect(s, pos, 'T'))
                        readTime(2);
                }
            }
        }
        if (year == 0 && month == 0 && day == 0 && items != 6)
            shape = kTime;
    } else if (colon != std::string::npos && colon >= 2 && colon <= 4) {
        shape = kTime;
        readTime(0);
    } else if (dash == 4) {
        shape = kDate;
        if (ReadNumber(s, pos, 4, true, year)) {
            ++items;
            if (Expect(s, pos, '-') && ReadNumber(s, pos, 2, false, month)) {
                ++items;
                if (Expect(s, pos, '-') && ReadNumber(s, pos, 2, false, day))
                    ++items;
            }
        }
    } else {
        shape = kSeconds;
        int64 n = 0;
        if (ReadNumber(s, pos, 0, true, n)) {
            items = 3;
            hour = n / 3600;
            minute = (n % 3600) / 60;
        }
    }
    const bool dateShape = shape == kDateTime || shape == kDate;
    const bool utcMarker = s.size() < 11 || s.find('Z') != std::string::npos;
    // The offset sign: the last '+', else the last '-' after the date.
    size_t sign = s.rfind('+');
    if (sign == std::string::npos) {
        sign = s.rfind('-');
        if (sign != std::string::npos && sign < (dateShape ? 10u : 1u))
            sign = std::string::npos;
    }
    if (year != 0 || month != 0 || day != 0) {
        const bool valid = month >= 1 && month <= 12 && year >= 0 && year <= 22000 &&
                           CheckDate(static_cast<int32>(year), static_cast<int32>(month), static_cast<int32>(day));
        if (!valid)
            year = month = day = hour = minute = second = ms = 0;
    }
    const bool accepted = (shape == kDateTime && items == 6) || ((shape == kTime || shape == kSeconds) && (items == 2 || items == 3)) ||
                          (shape == kDate && items == 3);
    if (!accepted) {
        SetNull(true);
        return false;
    }
    if (shape == kDateTime && year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0 &&
        ms == 0) {
        SetNull(true);
        return true;
    }
    if (year == 0 && month == 0 && day == 0) {
        _SetFields(0, 0, 0, static_cast<int32>(hour * 3600000 + minute * 60000 + second * 1000 + ms));
        _MarkWritten(false);
        return true;
    }
    const auto y = static_cast<int16>(year);
    const auto mo = static_cast<int16>(month);
    const auto d = static_cast<int16>(day);
    const auto h = static_cast<int16>(shape == kDate ? 0 : hour);
    const auto mi = static_cast<int16>(shape == kDate ? 0 : minute);
    const auto se = static_cast<int16>(shape == kDate ? 0 : second);
    const auto mls = static_cast<int16>(shape == kDate ? 0 : ms);
    if (utcMarker) {
        FromUTCTime(y, mo, d, h, mi, se, mls);
    } else if (sign == std::string::npos) {
        FromLocalTime(y, mo, d, h, mi, se, mls);
    } else {
        size_t p = sign + 1;
        int64 oh = 0, om = 0;
        bool read = ReadNumber(s, p, 2, false, oh);
        if (read) {
            Expect(s, p, ':');
            read = ReadNumber(s, p, 2, false, om);
        }
        if (!read || shape != kDateTime) {
            SetNull(true);
            return false;
        }
        int64 offset = oh * 3600 + om * 60;
        if (s[sign] == '-')
            offset = -offset;
        FromUTCTime(y, mo, d, h, mi, se, mls);
        if (!IsNull())
            AddSeconds(static_cast<int32>(-offset));
    }
    return true;
}

void VTime::GetRfc822String(VString& out) const
{
    char buffer[64];
    if (IsNull()) {
        out.FromCString(", 00  0000 00:00:00 GMT");
        return;
    }
    int16 y, mo, d, h, mi, s, ms;
    GetUTCTime(y, mo, d, h, mi, s, ms);
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekDays[GetWeekDay()], d,
                  (mo >= 1 && mo <= 12) ? kMonths[mo - 1] : "", y, h, mi, s);
    out.FromCString(buffer);
}

namespace {

bool SameLetters(const std::string& a, const char* b)
{
    return EqualsIgnoringASCIICase(a, b);
}

// Seconds east of UTC of a zone name; false when it is not one.
bool NamedZone(const std::string& name, int32& offset)
{
    static const struct {
        const char* name;
        int32 hours;
    } kZones[] = {{"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4},
                  {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const auto& zone : kZones)
        if (SameLetters(name, zone.name)) {
            offset = zone.hours * 3600;
            return true;
        }
    return false;
}

}  // namespace

void VTime::FromRfc822String(const VString& text)
{
    // Digits and letters are classed by the intl manager's character
    // classes, so that a month name with diacritics stays one word; only the
    // digits 0 to 9 count in numbers.
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength();
    auto isDigit = [](UniChar c) { return VIntlMgr::CharDigitValue(c) >= 0; };
    auto readNumber = [&](int32& p, int32 maxDigits, int64& value) {
        value = 0;
        for (int32 digits = 0; p < length && isDigit(units[p]) && (maxDigits == 0 || digits < maxDigits); ++digits) {
            if (value < 100000000000LL)
                value = value * 10 + VIntlMgr::CharDigitValue(units[p]);
            ++p;
        }
    };
    int64 numbers[5] = {0, 0, 0, 0, 0};  // day, year, hour, minute, second
    int month = 0;
    int found = 0;
    bool monthRead = false;
    int32 offset = 0;
    int32 p = 0;
    while (p < length) {
        const UniChar c = units[p];
        if (isDigit(c) && found < 5) {
            // The year comes after the month name.
            if (found == 1 && !monthRead)
                monthRead = true;
            readNumber(p, 0, numbers[found]);
            ++found;
        } else if ((c == u'+' || c == u'-') && found >= 3 && p + 1 < length && isDigit(units[p + 1])) {
            ++p;
            int64 hhmm = 0;
            readNumber(p, 4, hhmm);
            offset = static_cast<int32>((hhmm / 100) * 3600 + (hhmm % 100) * 60);
            if (c == u'-')
                offset = -offset;
        } else if (VIntlMgr::IsAlpha(c)) {
            int32 q = p;
            while (q < length && VIntlMgr::IsAlpha(units[q]) && !isDigit(units[q]))
                ++q;
            const VString word(units + p, q - p);
            if (found == 1 && !monthRead) {
                monthRead = true;
                for (int i = 0; i < 12 && month == 0; ++i)
                    if (word.EqualToString(VString(kMonths[i]), false))
                        month = i + 1;
            } else if (found >= 3) {
                std::string ascii;
                for (int32 i = p; i < q; ++i)
                    ascii.push_back(units[i] < 0x80 ? static_cast<char>(units[i]) : '?');
                NamedZone(ascii, offset);
            }
            p = q;
        } else {
            ++p;
        }
    }
    FromUTCTime(static_cast<int16>(numbers[1]), static_cast<int16>(month), static_cast<int16>(numbers[0]),
                static_cast<int16>(numbers[2]), static_cast<int16>(numbers[3]), static_cast<int16>(numbers[4]), 0);
    if (!IsNull() && offset != 0 && (fYear != 0 || fMonth != 0 || fDay != 0))
        AddSeconds(-offset);
}

void VTime::FromCompilerDateTime(const char* date, const char* time)
{
    std::string joined = std::string(date != nullptr ? date : "") + " " + (time != nullptr ? time : "");
    if (joined.size() > 254)
        joined.resize(254);
    int64 pieces[6] = {0, 0, 0, 0, 0, 0};  // month, day, year, hour, minute, second
    int count = 0;
    size_t p = 0;
    while (p < joined.size() && count < 6) {
        while (p < joined.size() && (joined[p] == ' ' || joined[p] == ',' || joined[p] == ':'))
            ++p;
        size_t q = p;
        while (q < joined.size() && joined[q] != ' ' && joined[q] != ',' && joined[q] != ':')
            ++q;
        if (q == p)
            break;
        const std::string piece = joined.substr(p, q - p);
        if (count == 0) {
            for (int i = 0; i < 12; ++i)
                if (piece.size() == 3 && FoldASCII(piece[0]) == FoldASCII(kMonths[i][0]) && piece[1] == kMonths[i][1] &&
                    piece[2] == kMonths[i][2])
                    pieces[0] = i + 1;
        } else {
            size_t at = 0;
            if (!ReadNumber(piece, at, 0, true, pieces[count]))
                pieces[count] = 0;
        }
        ++count;
        p = q;
    }
    short f[7] = {static_cast<short>(pieces[2]), static_cast<short>(pieces[0]), static_cast<short>(pieces[1]),
                  static_cast<short>(pieces[3]), static_cast<short>(pieces[4]), static_cast<short>(pieces[5]), 0};
    _FromLocalFields(f);
}

void VTime::GetXMLString(VString& out, uint32 options) const
{
    GetRfc3339String(out, options);
}

bool VTime::FromXMLString(const VString& text)
{
    const int32 length = text.GetLength();
    const UniChar* units = text.GetCPointer();
    if (length > 2 && units[0] == '!' && units[1] == '!') {
        const int32 inner = length >= 4 ? length - 4 : 0;
        return FromRfc3339String(text.GetSubString(3, inner));
    }
    if (text.FindUniChar('!') == 0)
        return FromRfc3339String(text);
    FromString(text);
    return true;
}

VError VTime::GetJSONString(VString& text, uint32 options) const
{
    VString body;
    if (!IsNull() && (options & 0x200) != 0 && fMs == 0)
        GetRfc3339String(body, eRfc3339_UTC | eRfc3339_DateOnly);
    else
        GetRfc3339String(body, eRfc3339_UTC);
    text.Clear();
    if ((options & 1) != 0)
        text.AppendCString("\"");
    if ((options & 0x1000) != 0)
        text.AppendCString("!!");
    text.AppendString(body);
    if ((options & 0x1000) != 0)
        text.AppendCString("!!");
    if ((options & 1) != 0)
        text.AppendCString("\"");
    return VE_OK;
}

VError VTime::FromJSONString(const VString& text, uint32 /*options*/)
{
    FromXMLString(text);
    return VE_OK;
}

VError VTime::GetJSONValue(VJSONValue& json, uint32 options) const
{
    if (IsNull()) {
        json.SetNull();
        return VE_OK;
    }
    if ((options & 1) != 0) {
        json.SetTime(*this);
        return VE_OK;
    }
    VString text;
    GetJSONString(text, 0);
    json.SetString(text);
    return VE_OK;
}

VError VTime::FromJSONValue(const VJSONValue& json)
{
    if (json.IsNull()) {
        SetNull(true);
        return VE_OK;
    }
    VString text;
    json.GetString(text);
    FromXMLString(text);
    return VE_OK;
}

void VTime::GetString(VString& out) const
{
    FormatByOS(out, true);
}

void VTime::FormatByOS(VString& out, bool gmt) const
{
    VString date;
    VString time;
    FormatByOS(date, time, gmt);
    out = date;
    if (!IsNull()) {
        out.AppendUniChar(u' ');
        out.AppendString(time);
    }
}

void VTime::FormatByOS(VString& date, VString& time, bool gmt) const
{
    date.Clear();
    time.Clear();
    if (IsNull())
        return;
    const VIntlMgr* manager = VTask::GetCurrentIntlManager();
    if (manager == nullptr)
        return;
    manager->FormatDate(*this, date, eOS_SHORT_FORMAT, gmt);
    manager->FormatTime(*this, time, eOS_SHORT_FORMAT, gmt);
}

void VTime::FromString(const VString& text)
{
    int32 numbers[7] = {0, 0, 0, 0, 0, 0, 0};
    int count = 0;
    bool inNumber = false;
    bool dayFirst = false;
    int64 current = 0;
    const UniChar* units = text.GetCPointer();
    for (int32 i = 0; i < text.GetLength() && count < 7; ++i) {
        const UniChar c = units[i];
        if (c >= '0' && c <= '9') {
            if (current < 1000000000)
                current = current * 10 + (c - '0');
            inNumber = true;
            continue;
        }
        if (c == '!' && count == 0 && !dayFirst) {
            dayFirst = true;
        } else if (c == '!' && !dayFirst) {
            inNumber = false;
            break;
        }
        if (inNumber) {
            numbers[count++] = static_cast<int16>(current);
            current = 0;
            inNumber = false;
        }
    }
    if (inNumber && count < 7)
        numbers[count++] = static_cast<int16>(current);
    if (!dayFirst) {
        FromUTCTime(static_cast<int16>(numbers[0]), static_cast<int16>(numbers[1]), static_cast<int16>(numbers[2]),
                    static_cast<int16>(numbers[3]), static_cast<int16>(numbers[4]), static_cast<int16>(numbers[5]),
                    static_cast<int16>(numbers[6]));
        return;
    }
    const int32 day = numbers[0];
    const int32 month = numbers[1];
    const int32 year = numbers[2];
    if (day == 0 && month == 0 && year == 0) {
        Clear();
    } else if (CheckDate(year, month, day)) {
        _SetFields(static_cast<int16>(year), static_cast<int8>(month), static_cast<int8>(day), 0);
        _MarkWritten(false);
    } else {
        Clear();
        SetNull(true);
    }
}

void VTime::toSimpleDateString(VString& out) const
{
    if (IsNull()) {
        out.SetNull(true);
        return;
    }
    out.Clear();
    out.AppendPrintf("%d!%d!%d", fDay, fMonth, fYear);
}

void VTime::GetStringLocalTime(VString& out) const
{
    out.Clear();
    if (IsNull())
        return;
    short f[7];
    _LocalFields(f);
    out.AppendPrintf("%04d-%02d-%02d %02d:%02d:%02d:%03d", f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

}  // namespace vemo
