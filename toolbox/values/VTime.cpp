// VTime: calendar arithmetic, UTC and local fields, the value interface,
// comparisons, and the packed and stream forms. The text forms are in
// VTime_Text.cpp.

#include "toolbox/values/VTime.h"

#include <cstdint>
#include <ctime>

#include "platform/TimeZone.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/values/VScalarSupport.h"

namespace vemo {

// Keeps a moment as UTC year, month, day and milliseconds of the day, and converts it to and from
// local fields, millisecond counts and day numbers. Adding a duration goes through GetMilliseconds
// and FromMilliseconds, where DayNumber and _FromDayNumber are the two directions of one calendar
// formula. The local setters unpack the value into seven shorts, change one, and pass them to
// _FromLocalFields, which checks them and converts back to UTC. Two states need care throughout:
// null, and the zero date 0/0/0, which is a value of its own and not a calendar day.
const VValueInfo_scalar<VTime, VK_TIME, uint64> VTime::sInfo;

namespace {

// February stands at 29, so code that uses this table must test for leap years itself. Index 0 is
// there so that months 1 to 12 index directly.
constexpr int16 kMonthLength[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before each month in a year that begins on 1 March.
constexpr int16 kDaysBeforeMonth[13] = {0, 306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
// Day number of 1 January 1970.
constexpr int64 kUnixEpochDay = 2440587;

// Quotient rounded toward minus infinity, where C++ division rounds toward zero: FloorDiv(-1, 4)
// is -1, not 0. The calendar formulas need this for years and days before their origin. The
// divisor must not be 0.
int64 FloorDiv(int64 a, int64 b)
{
    int64 q = a / b;
    // Only an inexact quotient of operands with different signs was rounded up, so only that one
    // is lowered.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Day count of a Gregorian date. Years are taken to begin on 1 March, which puts the leap day last
// and makes the month offsets the same in every year. For 1 January 1970, y is 1969 and the sum is
// 1 + 306 + 718685 + 492 - 19 + 4 + 1721118 = 2440587.
int64 DayNumber(int64 year, int32 month, int64 day)
{
    // Keeps the table index in range; such a month adds no days and leaves the year as it is.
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
    // Inverts kDaysBeforeMonth without a search; e is 1 on 1 March. For e = 307, c is 1991 / 153 =
    // 13 and the day is 307 - 306 = 1; 13 is above 12, so this is 1 January of the next calendar
    // year.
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

// With `init` set the pointer is not read.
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

// Changes the four fields only; the null state is left to the caller.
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

// Unpacks year, month, day and milliseconds from 16, 8, 8 and 32 bits, highest first, without
// checking them. 0x07B2010100000000 is 1 January 1970 at midnight.
void VTime::FromStamp(uint64 stamp)
{
    _SetFields(static_cast<int16>(stamp >> 48), static_cast<int8>((stamp >> 40) & 0xFF),
               static_cast<int8>((stamp >> 32) & 0xFF), static_cast<int32>(stamp & 0xFFFFFFFFu));
    _MarkWritten(false);
}

uint64 VTime::GetStamp() const
{
    // Each field passes through the unsigned type of its own width first; a negative year or
    // millisecond count would otherwise be sign-extended over the neighbouring bits.
    return (static_cast<uint64>(static_cast<uint16>(fYear)) << 48) |
           (static_cast<uint64>(static_cast<uint8>(fMonth)) << 40) |
           (static_cast<uint64>(static_cast<uint8>(fDay)) << 32) | static_cast<uint32>(fMs);
}

void VTime::FromUTCTime(int16 year, int16 month, int16 day, int16 hour, int16 minute, int16 second, int16 millisecond)
{
    // Formed in 64 bits: an untested time of day may be far beyond a day.
    const auto ms = static_cast<int32>(static_cast<int64>(hour) * 3600000 + static_cast<int64>(minute) * 60000 +
                                       static_cast<int64>(second) * 1000 + millisecond);
    // The zero date is accepted with its time of day untested, so this case must come before
    // CheckDate, which refuses month 0.
    if (year == 0 && month == 0 && day == 0) {
        _SetFields(0, 0, 0, ms);
        _MarkWritten(false);
        return;
    }
    // The casts to unsigned turn negative fields into large numbers, so one comparison tests both
    // ends of the range.
    const bool timeValid = static_cast<uint16>(millisecond) <= 999 && static_cast<uint16>(second) <= 59 &&
                           static_cast<uint16>(minute) <= 59 && static_cast<uint16>(hour) <= 23;
    if (CheckDate(year, month, day) && timeValid) {
        _SetFields(year, static_cast<int8>(month), static_cast<int8>(day), ms);
        _MarkWritten(false);
        return;
    }
    // Clear marks the value as written and not null, so the null state has to be set after it.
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

// Fills f with year, month, day, hour, minute, second and millisecond, in that order, then
// converts in place. f must have room for seven shorts; the setters below rely on these positions.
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

void VTime::FromLocalTime(int16 year, int16 month, int16 day, int16 hour, int16 minute, int16 second, int16 millisecond)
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

// Unlike Now, this stores the system's fields directly, without the checks of FromUTCTime.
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
    // The time is cleared while the fields are still local, so the result starts from local
    // midnight, not from midnight UTC. The milliseconds are added after the conversion, as elapsed
    // time.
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
    // Set after GetTime, so that the null state ends up as the source's whatever the conversion
    // left.
    SetNull(value.IsNull());
}

bool VTime::FromValueSameKind(const VValue* other)
{
    const auto* source = static_cast<const VTime*>(other);
    FromTime(*source);
    SetNull(source->IsNull());
    return true;
}

// The number is the packed stamp, not a count of milliseconds. A stamp of 1970 takes 59 bits and a
// double holds 53, so the lowest bits of the milliseconds are rounded.
double VTime::GetReal() const
{
    return static_cast<double>(GetStamp());
}

int64 VTime::GetLong8OrMilliSeconds() const
{
    return GetMilliseconds();
}

// Null gives -1 and the zero date 0, whatever its time of day; FromMilliseconds maps both numbers
// back.
int64 VTime::GetMilliseconds() const
{
    if (IsNull())
        return -1;
    if (fYear == 0 && fMonth == 0 && fDay == 0)
        return 0;
    return DayNumber(fYear, fMonth, fDay) * kMsPerDay + fMs;
}

// Inverse of DayNumber; sets the date and leaves the time and the null state alone. x counts whole
// centuries and g the leap days they dropped, b is the year beginning in March and e the day
// within it. For 2440587: x = 19, g = 15, b = 1969, e = 307, which is 1 January 1970.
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
    // The count GetMilliseconds gives for null; the fields keep their old contents.
    if (v == -1) {
        _MarkWritten(true);
        return;
    }
    // The quotient is floored, so the remainder must be made positive to match: -2 becomes day -1
    // with kMsPerDay - 2 milliseconds.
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
    std::tm record{};
    record.tm_year = f[0] - 1900;
    record.tm_mon = f[1] - 1;
    record.tm_mday = f[2];
    record.tm_hour = f[3];
    record.tm_min = f[4];
    record.tm_sec = f[5];
    // A negative value leaves it to mktime to find out whether daylight saving applies at that
    // local time.
    record.tm_isdst = -1;
    const int64 seconds = static_cast<int64>(std::mktime(&record));
    return inMilliseconds ? seconds * 1000 + f[6] : seconds;
}

bool VTime::CheckDate(int32 year, int32 month, int32 day)
{
    // The month is tested before it indexes the table, so the order of these conditions matters.
    // 29 February passes here and is settled by the leap year test below.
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
    // 0 is Sunday: 1 January 1970 gives (2440587 + 2) % 7 = 4, a Thursday.
    return static_cast<int32>((static_cast<int64>(ComputeJulianDay(year, month, day)) + 2) % 7);
}

int32 VTime::ComputeYearDay(int32 year, int32 month, int32 day)
{
    // 1 January is day 1, hence the + 1; 1 March is day 60, or 61 in a leap year.
    return ComputeJulianDay(year, month, day) - ComputeJulianDay(year, 1, 1) + 1;
}

int32 VTime::GetJulianDay() const
{
    // The zero date is not singled out here: it gives 1721118, where GetMilliseconds gives 0.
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

// The same day in the Julian calendar, where every fourth year is a leap year. There is thus no
// century term, and the offset is 1721116. 1 January 1970 has e = 294 and gives 19 December 1969.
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
    // The leap test is the Julian one, so 29 February 1900 is accepted. A refused date only sets
    // the null state; the fields stay.
    if (month < 1 || month > 12 || day < 1 || day > kMonthLength[month] || (month == 2 && day == 29 && year % 4 != 0)) {
        SetNull(true);
        return;
    }
    const int64 y = (month == 1 || month == 2) ? year - 1 : year;
    // DayNumber without its century terms and with the Julian offset; _FromDayNumber then yields
    // the Gregorian date of that day.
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
    // Widened before multiplying, since 597 hours in milliseconds already exceed 32 bits.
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
    // The date stays in February: 29 February 2024 plus one year is 28 February 2025.
    if (fMonth == 2 && fDay == 29 && !IsLeapYear(fYear))
        fDay = 28;
}

void VTime::AddMonths(int32 n)
{
    // Months are counted from 0 so that the floored division carries into the year in both
    // directions: January minus one month gives t = -1, years = -1 and month -1 + 12 + 1 = 12.
    const int64 t = static_cast<int64>(fMonth) - 1 + n;
    const int64 years = FloorDiv(t, 12);
    fYear = static_cast<int16>(fYear + years);
    fMonth = static_cast<int8>(t - 12 * years + 1);
    // A day past the end of the new month is cut back, so 31 January plus one month is the last
    // day of February. Day 0 of a zero date stays 0.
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

// Read from the local clock fields, so on a day when the offset changes it differs from the time
// elapsed since midnight.
VDuration VTime::GetLocalDurationSinceMidnight() const
{
    short f[7];
    _LocalFields(f);
    return VDuration(static_cast<int64>(f[3]) * 3600000 + f[4] * 60000 + f[5] * 1000 + f[6]);
}

// The day is not adjusted: 29 February moved to a year without one is refused by _FromLocalFields
// and the value becomes null.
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
    // Months outside 1 to 12 carry into the year: 13 is January of the next year, 0 December of
    // the year before. The day is not cut back as in AddMonths, so 31 January set to month 2
    // becomes null.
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
    // The temporary serves as a plain calendar: it holds the local fields as if they were UTC, so
    // no zone conversion disturbs the day count.
    VTime temp;
    temp.FromUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    // Days outside the month run on into its neighbours: in January, 32 is 1 February and 0 is 31
    // December.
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
    // The smaller fields stay and the excess carries upward: minute 90 set at 10:15 gives 11:30.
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

// Compares from the most significant field down; the null states are not looked at. The year is
// compared signed, so negative years come first, which comparing the unsigned stamps would not
// give.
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

// `data` points to a packed stamp as WriteToPtr stores it.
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

const void* VTime::LoadFromPtr(const void* data, bool /*reserved*/)
{
    FromStamp(scalar::LoadRaw<uint64>(data));
    // Points just past the stamp, so that packed values can be read one after another.
    return static_cast<const char*>(data) + sizeof(uint64);
}

// `maxBytes` is not consulted; the caller must provide room for the 8 bytes GetSpace reports.
void* VTime::WriteToPtr(void* data, bool /*reserved*/, size_t /*maxBytes*/) const
{
    return scalar::StoreRaw(data, GetStamp());
}

size_t VTime::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return sizeof(uint64);
}

// The field order must match WriteToStream. Each field is swapped on its own, so this form is not
// the packed stamp with its 8 bytes reversed.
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
    // 2 bytes of year, 1 of month, 1 of day and 4 of milliseconds.
    return 8;
}

int32 VTime::_LocalOffsetAt() const
{
    // The zero date is no point in time to look up, so the system's offset is used for it.
    if (fYear == 0 && fMonth == 0 && fDay == 0)
        return VSystem::GetGMTOffset(true);
    // Seconds since 1 January 1970 UTC: midnight on 2 January 1970 gives 86400. The offset is thus
    // the one in force at this moment, not today's.
    const int64 seconds = (DayNumber(fYear, fMonth, fDay) - kUnixEpochDay) * 86400 + fMs / 1000;
    return platform::LocalZoneOffsets(seconds).withDaylight;
}

}  // namespace vemo
