// Times: fields, stamp, millisecond form, calendar, arithmetic, local time
// across daylight-saving changes, raw and stream forms, and the RFC 3339,
// RFC 822, XML and JSON texts.

#include <gtest/gtest.h>

#include <limits>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VTime.h"
#include "tests/support/ValueStreams.h"
#include "tests/support/ZonedTest.h"

namespace vemo {
namespace {

// FromUTCTime takes 16-bit fields, so the int arguments are narrowed here and the calls below stay
// free of casts. Fields that form no real date give a null time rather than an error, and several
// tests rely on that.
VTime UTC(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    VTime t;
    t.FromUTCTime(static_cast<int16>(y), static_cast<int16>(mo), static_cast<int16>(d), static_cast<int16>(h),
                  static_cast<int16>(mi), static_cast<int16>(s), static_cast<int16>(ms));
    return t;
}

// The null mark goes in front and the fields are printed all the same, so "null 0000-00-00
// 00:00:00.000" checks both the flag and that no old field value is left behind. A negative year
// simply widens the text, as in "-4713-11-25".
std::string Fields(const VTime& t)
{
    char buffer[80];
    int16 y, mo, d, h, mi, s, ms;
    t.GetUTCTime(y, mo, d, h, mi, s, ms);
    std::snprintf(buffer, sizeof buffer, "%s%04d-%02d-%02d %02d:%02d:%02d.%03d", t.IsNull() ? "null " : "", y, mo, d, h,
                  mi, s, ms);
    return buffer;
}

// The options are bits, as the tables below use them: 1 writes UTC with Z, 2 local time without an
// offset, 4 the time alone, 8 the date alone, 16 a zero date, 32 no milliseconds. With 0 the text
// is local time followed by its offset.
std::string Rfc3339(const VTime& t, uint32 options)
{
    VString text;
    t.GetRfc3339String(text, options);
    return to_string(text);
}

// Googletest wants one fixture class for a whole suite, so the tests that switch zones need a
// suite name apart from the plain VTime tests.
class VTimeZoned : public test::ZonedTest {};

TEST(VTime, FromUTCTimeValidates)
{
    // Each rejected row breaks one limit while its other fields stay legal. The leap rule is
    // covered on both sides: 2000 divides by 400 and has a 29 February, 1900 divides by 100 only
    // and has none.
    const struct {
        int y, mo, d, h, mi, s, ms;
        bool null;
    } rows[] = {
        {2000, 2, 29, 0, 0, 0, 0, false},       {1900, 2, 29, 0, 0, 0, 0, true}, {2001, 2, 29, 0, 0, 0, 0, true},
        {2021, 13, 1, 0, 0, 0, 0, true},        {2021, 1, 0, 0, 0, 0, 0, true},  {2021, 1, 1, 24, 0, 0, 0, true},
        {2021, 1, 1, 0, 60, 0, 0, true},        {2021, 1, 1, 0, 0, 60, 0, true}, {2021, 1, 1, 0, 0, 0, 1000, true},
        {2021, 4, 31, 0, 0, 0, 0, true},        {-1, 1, 1, 0, 0, 0, 0, true},    {2021, 1, 1, -1, 0, 0, 0, true},
        {2021, 12, 31, 23, 59, 59, 999, false},
    };
    for (const auto& r : rows) {
        const VTime t = UTC(r.y, r.mo, r.d, r.h, r.mi, r.s, r.ms);
        EXPECT_EQ(t.IsNull(), r.null) << r.y << "-" << r.mo << "-" << r.d << " " << r.h;
        if (r.null) {
            EXPECT_EQ(t.GetStamp(), 0u);
        }
    }
    // With year, month and day all 0 the value is a bare time of day and not null. The hour limit
    // of 23 does not apply then: 30 hours are kept as 30 * 3600000 = 108000000 milliseconds.
    VTime zero = UTC(0, 0, 0, 12, 30);
    EXPECT_FALSE(zero.IsNull());
    EXPECT_EQ(zero.GetMillisecondsOfDay(), 45000000);
    EXPECT_EQ(UTC(0, 0, 0, 30).GetMillisecondsOfDay(), 108000000);
}

TEST(VTime, StampAndStreamForms)
{
    const VTime t = UTC(2021, 3, 4, 5, 6, 7, 89);
    // The stamp packs the year into the top 16 bits, month and day into 8 bits each, and the
    // milliseconds of the day into the low 32. Here those are 5 * 3600000 + 6 * 60000 + 7 * 1000 +
    // 89 = 18367089.
    const uint64 stamp = t.GetStamp();
    EXPECT_EQ(stamp >> 48, 2021u);
    EXPECT_EQ((stamp >> 40) & 0xFF, 3u);
    EXPECT_EQ((stamp >> 32) & 0xFF, 4u);
    EXPECT_EQ(stamp & 0xFFFFFFFFu, 18367089u);
    EXPECT_EQ(Fields(VTime(stamp)), "2021-03-04 05:06:07.089");

    unsigned char raw[8];
    // Writer and loader both return the position after the value, which fixes the raw form at 8
    // bytes and lets calls be chained through a buffer.
    EXPECT_EQ(t.WriteToPtr(raw, false, 0), raw + 8);
    VTime loaded;
    EXPECT_EQ(loaded.LoadFromPtr(raw, false), raw + 8);
    EXPECT_EQ(loaded, t);
    // The loader in sInfo makes a new value that the caller owns, hence the unique_ptr.
    std::unique_ptr<VValue> generated(VTime::sInfo.LoadFromPtr(raw, false));
    EXPECT_EQ(*static_cast<VTime*>(generated.get()), t);

    // Byte order applies to each field by itself, not to the stamp as one 64-bit number. The year
    // 2021 is 0x07E5 and the milliseconds are 0x01184271; both are reversed between the two
    // arrays, while the month and day bytes 03 04 keep their places.
    const unsigned char little[8] = {0xE5, 0x07, 0x03, 0x04, 0x71, 0x42, 0x18, 0x01};
    const unsigned char big[8] = {0x07, 0xE5, 0x03, 0x04, 0x01, 0x18, 0x42, 0x71};
    for (bool bigEndian : {false, true}) {
        const test::Bytes bytes = test::WriteValue(t, bigEndian);
        const unsigned char* expected = bigEndian ? big : little;
        EXPECT_EQ(bytes, test::Bytes(expected, expected + 8)) << bigEndian;
        VTime back;
        EXPECT_EQ(test::ReadValue(back, bytes, bigEndian), VE_OK);
        EXPECT_EQ(back, t);
    }
}

TEST(VTime, MillisecondForm)
{
    // Milliseconds count from Julian day 0, so 1970 gives 2440587 * 86400000. The zero date is the
    // exception: it gives 0 and its five hours are lost.
    EXPECT_EQ(UTC(1970, 1, 1).GetMilliseconds(), 210866716800000LL);
    EXPECT_EQ(UTC(0, 0, 0, 5).GetMilliseconds(), 0);
    VTime null;
    null.SetNull(true);
    // Null is written as -1, and reading -1 below gives null again, so a negative count cannot
    // stand for a time.
    EXPECT_EQ(null.GetMilliseconds(), -1);
    VTime t = UTC(2021, 1, 1);
    t.FromMilliseconds(0);
    EXPECT_EQ(Fields(t), "0000-00-00 00:00:00.000");
    t.FromMilliseconds(-1);
    EXPECT_TRUE(t.IsNull());
    // Every millisecond of one second goes through the form and back.
    const int64 base = UTC(2024, 2, 29, 23, 59, 59).GetMilliseconds();
    // The base is the last second of a leap day, so the highest value is 86399999, the last
    // millisecond before midnight. A rounding slip anywhere in the conversion would carry into 1
    // March or miss by one.
    for (int ms = 0; ms < 1000; ++ms) {
        VTime x;
        x.FromMilliseconds(base + ms);
        ASSERT_EQ(x.GetMillisecondsOfDay(), 86399000 + ms);
        ASSERT_EQ(x.GetMilliseconds(), base + ms);
    }
}

TEST(VTime, Calendar)
{
    // Day numbers are whole and change at midnight. There is a year 0, and it is a leap year:
    // 1721425 - 1721059 = 366.
    EXPECT_EQ(VTime::ComputeJulianDay(2000, 1, 1), 2451544);
    EXPECT_EQ(VTime::ComputeJulianDay(1970, 1, 1), 2440587);
    EXPECT_EQ(VTime::ComputeJulianDay(1, 1, 1), 1721425);
    EXPECT_EQ(VTime::ComputeJulianDay(0, 1, 1), 1721059);
    EXPECT_EQ(VTime::ComputeWeekDay(2000, 1, 1), 6);
    EXPECT_EQ(VTime::ComputeYearDay(2000, 12, 31), 366);
    EXPECT_EQ(VTime::ComputeYearDay(2001, 12, 31), 365);
    VTime t;
    // One day before 1 January of year 0 is 31 December of year -1, so the conversion has to work
    // below zero too.
    t.FromJulianDay(1721058);
    EXPECT_EQ(t.GetYear(), -1);
    EXPECT_EQ(t.GetMonth(), 12);
    EXPECT_EQ(t.GetDay(), 31);
    for (int y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m) {
            const int length = m == 2                                    ? (VTime::IsLeapYear(y) ? 29 : 28)
                               : (m == 4 || m == 6 || m == 9 || m == 11) ? 30
                                                                         : 31;
            // The first, middle and last day of each month are enough to catch an error at a
            // month's edge. ASSERT stops at the first bad date instead of printing thousands.
            for (int d : {1, 15, length}) {
                t.FromJulianDay(VTime::ComputeJulianDay(y, m, d));
                ASSERT_TRUE(t.GetYear() == y && t.GetMonth() == m && t.GetDay() == d) << y << "-" << m << "-" << d;
            }
        }
    // The Julian calendar runs 10 days behind in October 1582 and 13 days behind in 2000. The last
    // row crosses the Gregorian 29 February 2000: 1 March less 13 days is 17 February.
    const struct {
        int y, m, d, jy, jm, jd;
    } julian[] = {{1582, 10, 15, 1582, 10, 5}, {2000, 1, 1, 1999, 12, 19}, {2000, 3, 1, 2000, 2, 17}};
    for (const auto& r : julian) {
        int16 y, m, d;
        UTC(r.y, r.m, r.d).GetJulianDate(y, m, d);
        EXPECT_EQ(y, r.jy);
        EXPECT_EQ(m, r.jm);
        EXPECT_EQ(d, r.jd);
        VTime back;
        back.FromJulianDate(static_cast<int16>(r.jy), static_cast<int16>(r.jm), static_cast<int16>(r.jd));
        EXPECT_EQ(Fields(back), Fields(UTC(r.y, r.m, r.d)));
    }
    VTime j;
    // 1900 is a leap year in the Julian calendar though not in the Gregorian one, so this date
    // exists and maps to 13 March. 1901 is a leap year in neither, and the date gives null.
    j.FromJulianDate(1900, 2, 29);
    EXPECT_EQ(Fields(j), "1900-03-13 00:00:00.000");
    j.FromJulianDate(1901, 2, 29);
    EXPECT_TRUE(j.IsNull());
}

TEST(VTime, Arithmetic)
{
    // When the target month is shorter, the day is cut to its last day rather than carried over:
    // 31 January plus one month is 28 February 2021, or 29 February in 2020. Counts beyond twelve
    // move the year, as with -25 from January 2021 to December 2018.
    const struct {
        int y, m, d, months, ry, rm, rd;
    } months[] = {
        {2021, 1, 15, -1, 2020, 12, 15},  {2020, 12, 15, 13, 2022, 1, 15},
        {2021, 1, 31, 1, 2021, 2, 28},    {2020, 1, 31, 1, 2020, 2, 29},
        {2021, 3, 31, -1, 2021, 2, 28},   {2021, 5, 31, 1, 2021, 6, 30},
        {2021, 1, 31, -25, 2018, 12, 31}, {2021, 1, 1, 2147483647, 178956991, 8, 1},
    };
    for (const auto& r : months) {
        VTime t = UTC(r.y, r.m, r.d);
        t.AddMonths(r.months);
        // The resulting year is far past what the stamp's 16 bits can hold, so a comparison of all
        // fields would mean nothing for this row.
        if (r.months == 2147483647) {
            // The month lands in 1 to 12 without overflow.
            EXPECT_EQ(t.GetMonth(), r.rm);
            continue;
        }
        EXPECT_EQ(Fields(t), Fields(UTC(r.ry, r.rm, r.rd))) << r.y << "-" << r.m << "-" << r.d << "+" << r.months;
    }
    VTime leap = UTC(2020, 2, 29);
    // AddYears cuts the day in the same way as AddMonths, since 2021 has no 29 February.
    leap.AddYears(1);
    EXPECT_EQ(Fields(leap), "2021-02-28 00:00:00.000");

    VTime zero;
    // A default time is the zero date, whose millisecond form is 0. Adding to it therefore starts
    // from Julian day 0 and gives a real date in -4713, not 01:00 on the zero date.
    zero.AddHours(1);
    EXPECT_EQ(Fields(zero), "-4713-11-25 01:00:00.000");
    VTime null = UTC(2021, 1, 1);
    null.SetNull(true);
    // Null stays null under arithmetic, even when nothing is added.
    null.Add(VDuration(0));
    EXPECT_TRUE(null.IsNull());

    VTime t = UTC(2021, 12, 31, 23, 0);
    t.AddHours(2);
    EXPECT_EQ(Fields(t), "2022-01-01 01:00:00.000");
    // 2021 has 365 days, so 366 days back from 1 January 2022 passes the whole year and ends on 31
    // December 2020.
    t.AddDays(-366);
    EXPECT_EQ(Fields(t), "2020-12-31 01:00:00.000");
    // Products formed in 64 bits: 2e9 seconds are about 63 years.
    t.AddSeconds(2000000000);
    EXPECT_EQ(Fields(t), "2084-05-17 04:33:20.000");
    t.AddSeconds(-2000000000);
    // As milliseconds this is 172800000000000, again far beyond 32 bits. The seconds were taken
    // away first, so the expected date counts from 2020-12-31 01:00.
    t.AddDays(2000000);
    EXPECT_EQ(Fields(t), "7496-10-24 01:00:00.000");
    VDuration d;
    // The result is the receiver minus the first argument, stored in the second: midnight less the
    // noon before is 12 hours, a positive 43200000.
    UTC(2021, 1, 2).Substract(UTC(2021, 1, 1, 12), d);
    EXPECT_EQ(d.ConvertToMilliseconds(), 43200000);
    EXPECT_FALSE(d.IsNull());

    EXPECT_EQ(UTC(2020, 1, 1).CompareTo(UTC(2019, 12, 31, 23, 59, 59, 999)), CR_BIGGER);
    EXPECT_TRUE(UTC(2019, 12, 31) < UTC(2020, 1, 1));
    // Equality is expected although one side is flagged null: the comparison goes by the stored
    // fields. FromStamp fills them after the first SetNull, and the second SetNull only has to
    // bring the flag back.
    VTime sameFields = UTC(2020, 1, 1);
    sameFields.SetNull(true);
    sameFields.FromStamp(UTC(2020, 1, 1).GetStamp());
    sameFields.SetNull(true);
    EXPECT_EQ(sameFields.CompareTo(UTC(2020, 1, 1)), CR_EQUAL);
}

// Extreme arguments stay within the integers' range (the sanitizer build
// stops on a signed overflow).
TEST(VTime, ArithmeticAtTheEndsOfTheRange)
{
    VTime years = UTC(2021, 2, 28);
    // The exact year is left open because it cannot fit in 16 bits. What must hold is that year,
    // month and day still form a real date together.
    years.AddYears(2147483647);
    EXPECT_TRUE(VTime::CheckDate(years.GetYear(), years.GetMonth(), years.GetDay())) << Fields(years);
    years = UTC(2021, 2, 28);
    // The lowest int is written as a subtraction because 2147483648 does not fit in an int, so the
    // plain negative literal would have a wider type.
    years.AddYears(-2147483647 - 1);
    EXPECT_TRUE(VTime::CheckDate(years.GetYear(), years.GetMonth(), years.GetDay())) << Fields(years);

    // Taking away the most negative duration moves as far forward as adding
    // the most positive one.
    VTime back = UTC(2021, 1, 1);
    // The lowest 64-bit value has no positive counterpart, so plain negation would overflow. The
    // expected result equals adding the highest value, one millisecond less than the true
    // opposite.
    back.Substract(VDuration(std::numeric_limits<int64>::min()));
    VTime forward = UTC(2021, 1, 1);
    forward.AddMilliseconds(std::numeric_limits<int64>::max());
    EXPECT_EQ(Fields(back), Fields(forward));
    back = UTC(2021, 1, 1);
    // The highest value can be negated exactly, so subtracting it must match adding its negative.
    back.Substract(VDuration(std::numeric_limits<int64>::max()));
    forward = UTC(2021, 1, 1);
    forward.AddMilliseconds(-std::numeric_limits<int64>::max());
    EXPECT_EQ(Fields(back), Fields(forward));
}

TEST(VTime, Rfc3339Writer)
{
    const VTime t = UTC(2021, 3, 4, 5, 6, 7, 89);
    // Bits combine. Bit 4 also drops the milliseconds, and bit 8 wins over bit 16: with both set
    // the real date is written, not the zero date.
    const struct {
        uint32 options;
        const char* text;
    } rows[] = {
        {1, "2021-03-04T05:06:07.089Z"}, {1 + 32, "2021-03-04T05:06:07Z"},     {1 + 4, "05:06:07Z"},
        {1 + 8, "2021-03-04"},           {1 + 16, "0000-00-00T05:06:07.089Z"}, {1 + 8 + 16, "2021-03-04"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Rfc3339(t, r.options), r.text) << r.options;
    VTime null;
    null.SetNull(true);
    // A null time has one fixed text whatever the options, even those that ask for the date or the
    // time alone. The reader turns that text back into null.
    for (uint32 options : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 63u})
        EXPECT_EQ(Rfc3339(null, options), "0000-00-00T00:00:00Z");
}

TEST(VTime, Rfc3339Reader)
{
    // The result tells whether the text had a readable shape, not whether it named a real date: 30
    // February with a time returns true and gives null, and without a time it gives the zero date.
    // Fractions are decimal, so ".5" is 500 milliseconds. Offsets are taken off to reach UTC,
    // which can change the day: 23:30-01:00 becomes 00:30 on the next.
    const struct {
        const char* text;
        bool result;
        const char* fields;
    } rows[] = {
        {"2021-03-04T05:06:07.089Z", true, "2021-03-04 05:06:07.089"},
        {"2021-03-04T05:06:07.300Z", true, "2021-03-04 05:06:07.300"},
        {"2021-03-04T05:06:07.5Z", true, "2021-03-04 05:06:07.500"},
        {"2021-03-04T05:06:07Z", true, "2021-03-04 05:06:07.000"},
        {"2021-03-04T05:06:07+01:00", true, "2021-03-04 04:06:07.000"},
        {"2021-03-04T05:06:07.250-05:30", true, "2021-03-04 10:36:07.250"},
        {"2021-03-04T23:30:00-01:00", true, "2021-03-05 00:30:00.000"},
        {"2021-03-04", true, "2021-03-04 00:00:00.000"},
        {"12:30:15.5", true, "0000-00-00 12:30:15.500"},
        {"3725", true, "0000-00-00 01:02:00.000"},
        {"2021-02-30T10:00:00Z", true, "null 0000-00-00 00:00:00.000"},
        {"2021-02-30", true, "0000-00-00 00:00:00.000"},
        {"2021-03-04+01:00", false, nullptr},
        {"letters", false, nullptr},
        {"", false, nullptr},
        {"23000-01-01", true, "0000-00-00 06:23:00.000"},
        {"0000-00-00T", true, "0000-00-00 00:00:00.000"},
        {"0000-00-00T00:00:00Z", true, "null 0000-00-00 00:00:00.000"},
        {"2021-03-04T25:00:00Z", true, "null 0000-00-00 00:00:00.000"},
    };
    for (const auto& r : rows) {
        // The time starts with a valid date, so a reader that left old fields in place would show
        // 1999 in the comparison.
        VTime t = UTC(1999, 1, 1);
        EXPECT_EQ(t.FromRfc3339String(VString(r.text)), r.result) << r.text;
        // Rows without expected fields are the refused texts, which must also leave the time null.
        if (r.fields)
            EXPECT_EQ(Fields(t), r.fields) << r.text;
        else
            EXPECT_TRUE(t.IsNull()) << r.text;
    }
    // Every millisecond of one second reads back exactly.
    for (int ms = 0; ms < 1000; ++ms) {
        // Reading the fraction through a binary floating value and cutting it off could lose a
        // millisecond for some values, so all thousand are tried. Option 1 writes UTC, which keeps
        // the test independent of the machine's zone.
        const VTime t = UTC(2021, 3, 4, 5, 6, 7, ms);
        VTime back;
        ASSERT_TRUE(back.FromRfc3339String(VString(Rfc3339(t, 1).c_str())));
        ASSERT_EQ(back, t) << ms;
    }
}

TEST_F(VTimeZoned, Rfc3339LocalFormsUseTheOffsetOfTheirDate)
{
    UseZone("Europe/Paris");
    const struct {
        VTime time;
        const char* offsetForm;
        const char* noOffset;
    } rows[] = {
        {UTC(2021, 1, 15, 12, 0, 0, 250), "2021-01-15T13:00:00.250+01:00", "2021-01-15T13:00:00.250"},
        {UTC(2021, 7, 15, 12, 0, 0, 250), "2021-07-15T14:00:00.250+02:00", "2021-07-15T14:00:00.250"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Rfc3339(r.time, 0), r.offsetForm);
        EXPECT_EQ(Rfc3339(r.time, 2), r.noOffset);
        VString local;
        r.time.GetStringLocalTime(local);
        // Only the first 19 characters are compared, since the two forms differ after the seconds.
        // The expected text is built from the 10 characters of the date, a space in place of the
        // T, and the 8 characters of the time.
        EXPECT_EQ(to_string(local).substr(0, 19),
                  std::string(r.noOffset).substr(0, 10) + " " + std::string(r.noOffset).substr(11, 8));
    }
}

TEST_F(VTimeZoned, LocalTextsAcrossDaylightSavingChanges)
{
    // Rows come in pairs around a change. In Paris 00:59 UTC is 01:59 and one minute later it is
    // 03:00. In October 00:30 and 01:30 UTC both read 02:30, so the local texts are equal and only
    // the offset tells the instants apart.
    const struct {
        const char* zone;
        VTime time;
        const char* offsetForm;  // options 0: milliseconds kept
        const char* localText;   // GetStringLocalTime
    } rows[] = {
        {"Europe/Paris", UTC(2021, 3, 28, 0, 59, 0, 5), "2021-03-28T01:59:00.005+01:00", "2021-03-28 01:59:00:005"},
        {"Europe/Paris", UTC(2021, 3, 28, 1, 0, 0, 5), "2021-03-28T03:00:00.005+02:00", "2021-03-28 03:00:00:005"},
        {"Europe/Paris", UTC(2021, 10, 31, 0, 30), "2021-10-31T02:30:00.000+02:00", "2021-10-31 02:30:00:000"},
        {"Europe/Paris", UTC(2021, 10, 31, 1, 30), "2021-10-31T02:30:00.000+01:00", "2021-10-31 02:30:00:000"},
        {"America/New_York", UTC(2021, 3, 14, 6, 59), "2021-03-14T01:59:00.000-05:00", "2021-03-14 01:59:00:000"},
        {"America/New_York", UTC(2021, 3, 14, 7, 0), "2021-03-14T03:00:00.000-04:00", "2021-03-14 03:00:00:000"},
        {"America/New_York", UTC(2021, 11, 7, 5, 30), "2021-11-07T01:30:00.000-04:00", "2021-11-07 01:30:00:000"},
        {"America/New_York", UTC(2021, 11, 7, 6, 30), "2021-11-07T01:30:00.000-05:00", "2021-11-07 01:30:00:000"},
        // Half an hour of daylight saving.
        {"Australia/Lord_Howe", UTC(2021, 4, 3, 14, 59), "2021-04-04T01:59:00.000+11:00", "2021-04-04 01:59:00:000"},
        {"Australia/Lord_Howe", UTC(2021, 4, 3, 15, 0), "2021-04-04T01:30:00.000+10:30", "2021-04-04 01:30:00:000"},
        {"Australia/Lord_Howe", UTC(2021, 10, 2, 15, 29), "2021-10-03T01:59:00.000+10:30", "2021-10-03 01:59:00:000"},
        {"Australia/Lord_Howe", UTC(2021, 10, 2, 15, 30), "2021-10-03T02:30:00.000+11:00", "2021-10-03 02:30:00:000"},
    };
    for (const auto& r : rows) {
        // The zone changes between rows of one run, so a zone rule kept from an earlier row would
        // show up as a wrong offset.
        UseZone(r.zone);
        EXPECT_EQ(Rfc3339(r.time, 0), r.offsetForm) << r.zone;
        VString local;
        r.time.GetStringLocalTime(local);
        EXPECT_EQ(to_string(local), r.localText) << r.zone;
    }
}

TEST_F(VTimeZoned, Rfc3339RoundTripAcrossDaylightSaving)
{
    for (const char* zone : {"Europe/Paris", "America/New_York", "Australia/Lord_Howe"}) {
        UseZone(zone);
        // Hours around both changes of 2021 in each zone, and a day in each season.
        const VTime starts[] = {UTC(2021, 3, 27, 20), UTC(2021, 10, 30, 20), UTC(2021, 3, 13, 20), UTC(2021, 11, 6, 20),
                                UTC(2021, 4, 3, 10),  UTC(2021, 10, 2, 10),  UTC(2021, 1, 10, 3),  UTC(2021, 7, 10, 3)};
        // Quarter-hour steps cover 24 hours from each start, and all starts run in all three
        // zones, so each zone also sees dates where only another one changes.
        for (const VTime& start : starts)
            for (int step = 0; step < 24 * 4; ++step) {
                VTime t = start;
                t.AddMinutes(step * 15);
                t.AddMilliseconds(step % 1000);
                // These are local time with offset and UTC, each with and without milliseconds.
                // Option 2 is absent because a text without an offset cannot name the instant when
                // an hour is repeated.
                for (uint32 options : {0u, 1u, 32u, 33u}) {
                    VTime back;
                    const std::string text = Rfc3339(t, options);
                    ASSERT_TRUE(back.FromRfc3339String(VString(text.c_str()))) << zone << " " << text;
                    VTime expected = t;
                    // Bit 32 cuts the milliseconds off without rounding, so the expected time
                    // loses them as well.
                    if (options & 32)
                        expected.AddMilliseconds(-(t.GetMillisecondsOfDay() % 1000));
                    ASSERT_EQ(Fields(back), Fields(expected)) << zone << " " << text << " options " << options;
                }
            }
    }
}

// Zones whose offset had seconds: the offset is written in whole minutes,
// and the local time written beside it follows that written offset, so the
// text reads back to the same instant.
TEST_F(VTimeZoned, Rfc3339OffsetsWithSecondsRoundTrip)
{
    // The true local time in Paris would be 12:09:51. Beside the written +00:09 that would read
    // back 21 seconds late, so the text shows 12:09:30. For Monrovia -0:44:30 is cut towards zero
    // to -00:44.
    const struct {
        const char* zone;
        VTime time;
        const char* offsetForm;
    } rows[] = {
        // -0:44:30 in 1970.
        {"Africa/Monrovia", UTC(1970, 6, 1, 12), "1970-06-01T11:16:00.000-00:44"},
        // +0:09:21 before 1911.
        {"Europe/Paris", UTC(1900, 6, 1, 12, 0, 30, 5), "1900-06-01T12:09:30.005+00:09"},
    };
    for (const auto& r : rows) {
        UseZone(r.zone);
        const std::string text = Rfc3339(r.time, 0);
        EXPECT_EQ(text, r.offsetForm) << r.zone;
        VTime back;
        ASSERT_TRUE(back.FromRfc3339String(VString(text.c_str()))) << text;
        EXPECT_EQ(Fields(back), Fields(r.time)) << r.zone << " " << text;
    }
}

TEST_F(VTimeZoned, LocalFieldsAndSetters)
{
    UseZone("Europe/Paris");
    VTime t = UTC(2021, 7, 15, 12, 30, 15, 120);
    EXPECT_EQ(t.GetLocalHour(), 14);
    EXPECT_EQ(t.GetLocalMillisecond(), 120);
    EXPECT_EQ(t.GetLocalDurationSinceMidnight().ConvertToMilliseconds(), (14 * 3600 + 30 * 60 + 15) * 1000LL + 120);
    // The setters keep the local clock and work out UTC again. It stays 14:30 in Paris, but the
    // offset falls from two hours to one, so UTC moves from 12:30 to 13:30.
    t.SetLocalMonth(1);  // winter: UTC+1
    EXPECT_EQ(Fields(t), "2021-01-15 13:30:15.120");
    // Hour 25 is 01:30 local on the 16th, which is 00:30 UTC on that day.
    t.SetLocalHour(25);  // carries into the next day
    EXPECT_EQ(Fields(t), "2021-01-16 00:30:15.120");
    t.SetLocalDay(20);
    EXPECT_EQ(Fields(t), "2021-01-20 00:30:15.120");
    VTime local;
    // Clocks jumped from 02:00 to 03:00 that morning, so 03:30 already has the summer offset and
    // is 01:30 UTC.
    local.FromLocalTime(2021, 3, 28, 3, 30, 0, 300);
    EXPECT_EQ(Fields(local), "2021-03-28 01:30:00.300");
    // With false the count is that of the UTC instant, 01:30:00, not of the local clock's 03:30,
    // and the 300 milliseconds are dropped.
    EXPECT_EQ(local.GetLocalUnixTime(false), 1616895000);
    const struct {
        int y, mo, d, h;
    } invalid[] = {{2021, 2, 29, 10}, {2021, 0, 10, 10}, {2021, 4, 31, 10}, {2021, 4, 10, 24}};
    // Local fields are checked as strictly as UTC ones, and a refused date must also clear the
    // earlier 2000-01-01.
    for (const auto& r : invalid) {
        VTime x = UTC(2000, 1, 1);
        x.FromLocalTime(static_cast<int16>(r.y), static_cast<int16>(r.mo), static_cast<int16>(r.d),
                        static_cast<int16>(r.h), 0, 0, 0);
        EXPECT_EQ(Fields(x), "null 0000-00-00 00:00:00.000") << r.y << "-" << r.mo << "-" << r.d;
    }
}

TEST_F(VTimeZoned, CompilerDateTimeIsLocal)
{
    UseZone("Europe/Paris");
    // The texts have the form of __DATE__ and __TIME__, where a day below 10 is padded with a
    // space. Month names are matched without case, and an unknown one gives null. The local 10:20
    // becomes 09:20 UTC in winter and 08:20 in summer.
    const struct {
        const char* date;
        const char* time;
        const char* fields;
    } rows[] = {
        {"Feb 14 2024", "10:20:30", "2024-02-14 09:20:30.000"},
        {"jul  4 2024", "10:20:30", "2024-07-04 08:20:30.000"},
        {"Foo 14 2024", "10:20:30", "null 0000-00-00 00:00:00.000"},
    };
    for (const auto& r : rows) {
        VTime t;
        t.FromCompilerDateTime(r.date, r.time);
        EXPECT_EQ(Fields(t), r.fields) << r.date;
    }
}

TEST(VTime, Rfc822)
{
    VString text;
    UTC(1994, 11, 6, 8, 49, 37).GetRfc822String(text);
    EXPECT_EQ(to_string(text), "Sun, 06 Nov 1994 08:49:37 GMT");
    VTime null;
    null.SetNull(true);
    null.GetRfc822String(text);
    // A null time has neither weekday nor month name, which leaves the leading comma and the
    // double space. The string still held the earlier date, so the writer must replace it.
    EXPECT_EQ(to_string(text), ", 00  0000 00:00:00 GMT");
    // Weekday, seconds and zone may be missing. Zones are taken off to reach UTC: 22:49 at -0230
    // becomes 01:19 on the next day, and EST counts as five hours behind. An empty text gives the
    // zero date, not null.
    const struct {
        const char* text;
        const char* fields;
    } rows[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06 08:49:37.000"},
        {"06 nov 1994 08:49:37", "1994-11-06 08:49:37.000"},
        {"Sun, 6 NOV 1994 8:49:37 +0200", "1994-11-06 06:49:37.000"},
        {"Sun, 6 Nov 1994 22:49:37 -0230", "1994-11-07 01:19:37.000"},
        {"Sun, 06 Nov 1994 08:49:37 EST", "1994-11-06 13:49:37.000"},
        {"Sun, 06 Nov 1994 08:49 UT", "1994-11-06 08:49:00.000"},
        {"06 November 1994", "null 0000-00-00 00:00:00.000"},
        {"", "0000-00-00 00:00:00.000"},
    };
    for (const auto& r : rows) {
        VTime t = UTC(2000, 1, 1);
        t.FromRfc822String(VString(r.text));
        EXPECT_EQ(Fields(t), r.fields) << r.text;
    }
    // Letters are classed as the intl manager classes them, and the month
    // name is compared without case or diacritics: "N\u00D6V" is one word.
    const struct {
        const UniChar* text;
        const char* fields;
    } unicodeRows[] = {
        {u"Sun, 06 N\u00D6V 1994 08:49:37 GMT", "1994-11-06 08:49:37.000"},
        {u"06 d\u00E9c 1994 08:49:37", "1994-12-06 08:49:37.000"},
        {u"06 N\u00F6vember 1994", "null 0000-00-00 00:00:00.000"},
    };
    for (const auto& r : unicodeRows) {
        VTime t = UTC(2000, 1, 1);
        t.FromRfc822String(VString(r.text));
        // The row is named by its expected fields because a UTF-16 pointer does not print as text
        // in the message.
        EXPECT_EQ(Fields(t), r.fields) << r.fields;
    }
}

TEST(VTime, XMLJSONAndDigitGroupForms)
{
    // The reader accepts the date between "!!" marks and the short day!month!year form. It returns
    // true for day 32 as well, so a caller has to check for null to learn that the date was bad.
    const struct {
        const char* text;
        const char* fields;
    } rows[] = {
        {"!!2021-03-04!!", "2021-03-04 00:00:00.000"},
        {"4!3!2021", "2021-03-04 00:00:00.000"},
        {"32!3!2021", "null 0000-00-00 00:00:00.000"},
    };
    for (const auto& r : rows) {
        VTime t;
        EXPECT_TRUE(t.FromXMLString(VString(r.text))) << r.text;
        EXPECT_EQ(Fields(t), r.fields) << r.text;
    }
    // The number of digit groups decides the reading: seven are year to millisecond, three are
    // day, month, year. Two or four groups give null, and three zeros give the zero date without
    // null.
    const struct {
        const char* text;
        const char* fields;
    } digitGroups[] = {
        {"2021-03-04 05:06:07:089", "2021-03-04 05:06:07.089"},
        {"2021-03-04!05", "null 0000-00-00 00:00:00.000"},
        {"2021!03", "null 0000-00-00 00:00:00.000"},
        {"4!3!2021", "2021-03-04 00:00:00.000"},
        {"0!0!0", "0000-00-00 00:00:00.000"},
    };
    for (const auto& r : digitGroups) {
        VTime t = UTC(1999, 1, 1);
        t.FromString(VString(r.text));
        EXPECT_EQ(Fields(t), r.fields) << r.text;
    }
    VString text;
    // Bit 0x200 selects the date alone and bit 1 adds the quotes. With 0x1000 the full UTC text
    // stands between "!!" marks.
    UTC(2021, 3, 4).GetJSONString(text, 0x200);
    EXPECT_EQ(to_string(text), "2021-03-04");
    UTC(2021, 3, 4).GetJSONString(text, 0x201);
    EXPECT_EQ(to_string(text), "\"2021-03-04\"");
    UTC(2021, 3, 4, 5, 6, 7, 89).GetJSONString(text, 0x1001);
    EXPECT_EQ(to_string(text), "\"!!2021-03-04T05:06:07.089Z!!\"");
    UTC(2021, 3, 4).toSimpleDateString(text);
    EXPECT_EQ(to_string(text), "4!3!2021");
}

TEST(VTime, ValueSlots)
{
    const VTime t = UTC(2021, 3, 4, 5, 6, 7, 89);
    VTime copy;
    t.GetValue(copy);
    EXPECT_EQ(copy, t);
    std::unique_ptr<VValue> clone(t.Clone());
    EXPECT_EQ(*static_cast<VTime*>(clone.get()), t);
    EXPECT_EQ(t.GetLong8OrMilliSeconds(), t.GetMilliseconds());
    // The stamp needs more than the 53 bits a double holds exactly, so the expected side is
    // converted the same way to get the same rounding.
    EXPECT_EQ(t.GetReal(), static_cast<double>(t.GetStamp()));
    // A duration gives no time: the zero date.
    VDuration d(5000);
    // Starting from a full time shows that the conversion clears the old fields instead of leaving
    // them.
    VTime fromDuration = t;
    fromDuration.FromValue(d);
    EXPECT_EQ(Fields(fromDuration), "0000-00-00 00:00:00.000");
    std::unique_ptr<VValue> generated(VTime::sInfo.Generate());
    EXPECT_EQ(Fields(*static_cast<VTime*>(generated.get())), "0000-00-00 00:00:00.000");
    // The comparison reads plain 8-byte stamps from memory without building times. The year sits
    // in the top bits, so the order of the numbers is the order in time.
    const uint64 a = UTC(2020, 1, 1).GetStamp();
    const uint64 b = UTC(2021, 1, 1).GetStamp();
    EXPECT_EQ(VTime::sInfo.CompareTwoPtrToData(&a, &b, false), CR_SMALLER);
    EXPECT_EQ(VTime::sInfo.GetAvgSpace(), 8u);
}

TEST(VTime, ReadersAcceptArbitraryText)
{
    // Pseudo-random texts over the characters the readers look at.
    const char alphabet[] = "0123456789-+:.,TZtz !PWYMDHS NovGMTEST";
    // A fixed seed gives the same 20000 texts on each run, so a failure can be repeated.
    uint32 seed = 12345;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(seed % 40);
        for (int i = 0; i < length; ++i) {
            // The product wraps modulo 2^32, which is well defined for unsigned integers.
            seed = seed * 1103515245u + 12345u;
            // The high bits are used because the low ones of such a generator repeat after a short
            // cycle. The minus 1 keeps the terminating zero out of the alphabet.
            text += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        seed = seed * 1103515245u + 12345u;
        const VString input(text.c_str());
        VTime t;
        // Nothing is asserted about the values: readers and writers only have to get through any
        // text. The writers below see whatever the last reader left in the time, null included.
        t.FromRfc3339String(input);
        t.FromRfc822String(input);
        t.FromXMLString(input);
        VString out;
        // Values 0 to 63 cover each combination of the six option bits.
        t.GetRfc3339String(out, seed % 64);
        t.GetRfc822String(out);
        VDuration d;
        d.FromXMLString(input);
        d.GetXMLString(out, 1);
    }
    VTime big = UTC(2021, 1, 1);
    big.AddMilliseconds(INT64_MAX);
    big.AddMilliseconds(INT64_MIN);
    VTime hours;
    // Fields of a zero date are not checked against the usual limits, so even these stay valid.
    // 32767 hours alone are about 1.18e11 milliseconds, more than 32 bits hold, so the sum must
    // not overflow on the way.
    hours.FromUTCTime(0, 0, 0, 32767, 32767, 32767, 32767);
    EXPECT_FALSE(hours.IsNull());
}

// The JSON value of a time: null, its UTC text, or with option 1 its UTC
// date; read back from any of them.
TEST(VTimeJSON, ValuesBothWays)
{
    VTime time;
    time.FromUTCTime(2024, 3, 10, 23, 30, 5, 250);
    VJSONValue json;
    EXPECT_EQ(time.GetJSONValue(json, 0), VE_OK);
    ASSERT_TRUE(json.IsString());
    VString text;
    json.GetString(text);
    EXPECT_EQ(to_string(text), "2024-03-10T23:30:05.250Z");
    VTime back;
    EXPECT_EQ(back.FromJSONValue(json), VE_OK);
    EXPECT_EQ(back.GetStamp(), time.GetStamp());

    // The time of day is lost in this form, and reading it back gives midnight. 23:30 UTC is
    // chosen because east of UTC the local date may already be 11 March, which would show if local
    // time were used.
    EXPECT_EQ(time.GetJSONValue(json, 1), VE_OK);
    ASSERT_TRUE(json.IsDate());
    EXPECT_EQ(back.FromJSONValue(json), VE_OK);
    int16 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    back.GetUTCTime(year, month, day, hour, minute, second, ms);
    // The extra parentheses keep the preprocessor from splitting the braced lists at their commas
    // into separate macro arguments.
    EXPECT_EQ((std::vector<int>{year, month, day, hour, minute, second, ms}),
              (std::vector<int>{2024, 3, 10, 0, 0, 0, 0}));

    VTime null;
    null.SetNull(true);
    // The JSON value still holds the date from above, so writing null has to replace what was
    // there, whichever form is asked for.
    for (uint32 options : {0u, 1u}) {
        EXPECT_EQ(null.GetJSONValue(json, options), VE_OK);
        EXPECT_TRUE(json.IsNull());
    }
    // The target held a valid date, so the null must come from the JSON value.
    EXPECT_EQ(back.FromJSONValue(json), VE_OK);
    EXPECT_TRUE(back.IsNull());
}

}  // namespace
}  // namespace vemo
