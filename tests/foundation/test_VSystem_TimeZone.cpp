/*
 * Checks the local zone's offsets, its next change of offset and the conversion of broken-down
 * times between local time and UTC. Each test first picks a zone through the fixture, since the
 * calls take no zone and work on the process's local one. Fixed moments, built by a small calendar
 * function of the test's own, give exact results; where the current time is used, both the
 * standard and the daylight offset are accepted.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/TimeZone.h"
#include "toolbox/foundation/VSystem.h"
#include "tests/support/ZonedTest.h"

namespace vemo {
namespace {

class VSystemTimeZone : public test::ZonedTest {};

// Seconds since 1970 of a UTC date and time.
int64 UTC(int year, int month, int day, int hour, int minute = 0)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end. The parts aren't checked for their range.
    const int64 y = month <= 2 ? year - 1 : year;
    // Division rounds toward zero, so a negative year is moved down by 399 first to land in the
    // right block of 400 years.
    const int64 era = (y >= 0 ? y : y - 399) / 400;
    const int64 yoe = y - era * 400;
    // Days since 1 March. (153 * m + 2) / 5 gives the days before month m, with March as 0: 31 for
    // April, 61 for May.
    const int64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 1 March of year 0 and 1 January
    // 1970. For 31 March 2024, 01:00: 5 * 146097 + 8796 - 719468 = 19813 days, so 1711846800
    // seconds.
    return (era * 146097 + doe - 719468) * 86400 + hour * 3600 + minute * 60;
}

// The standard offset must stay the same in summer and winter, and the other one follows the
// moment given. January is summer on Lord Howe Island, so there the larger offset belongs to
// January.
TEST_F(VSystemTimeZone, StandardOffsetIsTheZonesRawOffset)
{
    const struct {
        const char* zone;
        int64 moment;
        int32 standard;
        int32 withDaylight;
    } cases[] = {
        {"Europe/Paris", UTC(2024, 1, 15, 12), 3600, 3600},
        {"Europe/Paris", UTC(2024, 7, 15, 12), 3600, 7200},
        // Lord Howe Island shifts by half an hour in its summer.
        {"Australia/Lord_Howe", UTC(2024, 1, 15, 12), 37800, 39600},
        {"Australia/Lord_Howe", UTC(2024, 7, 15, 12), 37800, 37800},
        {"UTC", UTC(2024, 7, 15, 12), 0, 0},
        {"America/New_York", UTC(2024, 7, 15, 12), -18000, -14400},
    };
    for (const auto& c : cases) {
        UseZone(c.zone);
        const platform::ZoneOffsets offsets = platform::LocalZoneOffsets(c.moment);
        EXPECT_EQ(offsets.standard, c.standard) << c.zone << " " << c.moment;
        EXPECT_EQ(offsets.withDaylight, c.withDaylight) << c.zone << " " << c.moment;
    }
}

TEST_F(VSystemTimeZone, GMTOffsetsOfTheLocalZoneNow)
{
    UseZone("Australia/Lord_Howe");
    EXPECT_EQ(VSystem::GetGMTOffset(false), 37800);
    // The date of the test run decides which of the two offsets applies, so either one passes.
    const int32 now = VSystem::GetGMTOffset(true);
    EXPECT_TRUE(now == 37800 || now == 39600) << now;

    UseZone("Europe/Paris");
    EXPECT_EQ(VSystem::GetGMTOffset(false), 3600);
    const int32 paris = VSystem::GetGMTOffset(true);
    EXPECT_TRUE(paris == 3600 || paris == 7200) << paris;
}

TEST_F(VSystemTimeZone, NextDaylightSavingChange)
{
    UseZone("Europe/Paris");
    // Summer time begins on 31 March 2024 at 01:00 UTC.
    EXPECT_EQ(platform::NextLocalOffsetChange(UTC(2024, 3, 30, 12)), UTC(2024, 3, 31, 1));
    UseZone("Australia/Lord_Howe");
    // Daylight saving ends on 7 April 2024 at 02:00 local (+11:00), 15:00 UTC the day before.
    EXPECT_EQ(platform::NextLocalOffsetChange(UTC(2024, 3, 1, 0)), UTC(2024, 4, 6, 15));
    UseZone("UTC");
    // A zone that never changes its offset gives no value, not a far-off moment.
    EXPECT_EQ(platform::NextLocalOffsetChange(UTC(2024, 3, 1, 0)), std::nullopt);
}

TEST_F(VSystemTimeZone, BrokenDownTimesBetweenLocalAndUTC)
{
    UseZone("Europe/Paris");
    // Year, month, day, hour, minute, second and millisecond, converted in place. Paris is two
    // hours ahead in July, so 12:30 becomes 10:30; the milliseconds pass through unchanged.
    short time[7] = {2024, 7, 1, 12, 30, 15, 999};
    VSystem::LocalToUTCTime(time);
    EXPECT_EQ(std::vector<short>(time, time + 7), (std::vector<short>{2024, 7, 1, 10, 30, 15, 999}));
    VSystem::UTCToLocalTime(time);
    EXPECT_EQ(std::vector<short>(time, time + 7), (std::vector<short>{2024, 7, 1, 12, 30, 15, 999}));

    // Across midnight and a year's end.
    short newYear[7] = {2024, 1, 1, 0, 30, 0, 0};
    VSystem::LocalToUTCTime(newYear);
    EXPECT_EQ(std::vector<short>(newYear, newYear + 6), (std::vector<short>{2023, 12, 31, 23, 30, 0}));

    UseZone("Australia/Lord_Howe");
    short summer[7] = {2024, 1, 15, 12, 0, 0, 0};
    VSystem::LocalToUTCTime(summer);
    // Noon less the 11 hours of the island's summer, with the half hour of daylight saving counted
    // in.
    EXPECT_EQ(std::vector<short>(summer, summer + 6), (std::vector<short>{2024, 1, 15, 1, 0, 0}));
}

// Both times left alone have year 0 together with a zero month or hour. An hour of 0 alone doesn't
// mean unset: the New Year's time above, 00:30 in 2024, is converted.
TEST_F(VSystemTimeZone, UnsetTimesAreLeftAlone)
{
    UseZone("Europe/Paris");
    const short noMonth[7] = {0, 0, 5, 5, 6, 7, 8};
    const short noHour[7] = {0, 3, 5, 0, 6, 7, 8};
    for (const short* original : {noMonth, noHour}) {
        short time[7];
        std::copy(original, original + 7, time);
        VSystem::LocalToUTCTime(time);
        EXPECT_TRUE(std::equal(time, time + 7, original));
        VSystem::UTCToLocalTime(time);
        EXPECT_TRUE(std::equal(time, time + 7, original));
    }
    // Year 0 with a month and an hour converts.
    short converted[7] = {0, 3, 5, 5, 0, 0, 0};
    VSystem::UTCToLocalTime(converted);
    // Checks that something changed, not what it became.
    EXPECT_NE(std::vector<short>(converted, converted + 6), (std::vector<short>{0, 3, 5, 5, 0, 0}));
}

TEST_F(VSystemTimeZone, CurrentTimesFillAllSevenElements)
{
    UseZone("UTC");
    short utc[7] = {};
    short local[7] = {};
    VSystem::GetSystemUTCTime(utc);
    VSystem::GetSystemLocalTime(local);
    EXPECT_GE(utc[0], 2024);
    EXPECT_GE(utc[1], 1);
    EXPECT_LE(utc[1], 12);
    EXPECT_GE(utc[6], 0);
    EXPECT_LE(utc[6], 999);
    // The clock is read twice, a moment apart, so just the year and month are compared.
    EXPECT_EQ(utc[0], local[0]);
    EXPECT_EQ(utc[1], local[1]);

    UseZone("Australia/Lord_Howe");
    VSystem::GetSystemUTCTime(utc);
    VSystem::GetSystemLocalTime(local);
    // Local = UTC + 10:30 or 11:00: the local hour and minute say so.
    const int utcMinutes = utc[3] * 60 + utc[4];
    const int localMinutes = local[3] * 60 + local[4];
    // Brings the difference into 0 to 1439 when the two dates differ: local 05:00 and UTC 18:30
    // give 300 - 1110 = -810, which becomes 630, or 10:30. The ranges below leave a minute on
    // either side, as the minute may turn between the two reads.
    const int shift = ((localMinutes - utcMinutes) % 1440 + 1440) % 1440;
    EXPECT_TRUE((shift >= 629 && shift <= 631) || (shift >= 659 && shift <= 661)) << shift;
}

}  // namespace
}  // namespace vemo
