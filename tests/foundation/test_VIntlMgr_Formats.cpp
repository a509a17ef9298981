// The intl manager's locale formats: separators, AM and PM, date order and
// patterns per dialect, dates, times and durations in the operating system's
// styles (in GMT and in local time across daylight-saving changes), the
// toolbox's own date patterns and the calendar's names. The styles' texts
// are the locale data's own, so the tests check their shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/Locale.h"
#include "tests/foundation/VStringTestAccess.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VTime.h"
#include "tests/support/ZonedTest.h"

namespace vemo {
namespace {

// Most tests here take a manager from this function, give it a time built by UTC() and compare the
// text it writes, passing it through Plain() where locale data may choose the spaces. The dialect
// serves for both formats and collation. The check is an EXPECT because gtest's ASSERT macros work
// only in functions that return void.
VRefPtr<VIntlMgr> Manager(uint32 dialect)
{
    VRefPtr<VIntlMgr> manager(VIntlMgr::Create(dialect, dialect, 1));
    EXPECT_NE(manager.Get(), nullptr) << dialect;
    return manager;
}

// Takes plain int values and narrows them in one place, so that the tables below can be written
// without casts. Each value has to fit in an int16.
VTime UTC(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    VTime t;
    t.FromUTCTime(static_cast<int16>(y), static_cast<int16>(mo), static_cast<int16>(d), static_cast<int16>(h),
                  static_cast<int16>(mi), static_cast<int16>(s), static_cast<int16>(ms));
    return t;
}

// UTF-8 with the no-break spaces that locale data puts in times ("2:07 PM"
// may have U+202F before PM) as plain spaces.
std::string Plain(const VString& text)
{
    std::string s = U8(text);
    // The two spaces have different lengths in UTF-8, three bytes and two, so the length to
    // replace is taken from the text itself. Each turn removes one of them and puts in a plain
    // space, which is neither, so the inner loop ends.
    for (const char* space : {"\u202F", "\u00A0"}) {
        for (size_t at = s.find(space); at != std::string::npos; at = s.find(space))
            s.replace(at, std::string(space).size(), " ");
    }
    return s;
}

bool Matches(const std::string& text, const char* pattern)
{
    // The whole text has to match, so the patterns need no anchors. It serves where the locale
    // data may choose among several zone names, such as GMT or UTC.
    return std::regex_match(text, std::regex(pattern));
}

// The tests that change the time zone use this fixture for its UseZone; the others are plain tests
// and ask for GMT.
class IntlFormatsZoned : public test::ZonedTest {};

TEST(VIntlMgrFormats, LocaleFieldsPerDialect)
{
    const struct Row {
        uint32 dialect;
        EDateOrder order;
        const char* decimal;
        const char* dateSeparator;
        const char* timeSeparator;
        bool useAmPm;
        // Null where the symbol is not compared and only has to be present.
        const char* currency;
    } rows[] = {
        {1033, eDateOrder_MDY, ".", "/", ":", true, "$"},
        {1036, eDateOrder_DMY, ",", "/", ":", false, "\u20AC"},
        {1031, eDateOrder_DMY, ",", ".", ":", false, "\u20AC"},
        {1041, eDateOrder_YMD, ".", "/", ":", false, nullptr},
        {2057, eDateOrder_DMY, ".", "/", ":", false, "\u00A3"},
        // "HH 'h' mm": the first separator outside quotes is the space.
        {3084, eDateOrder_YMD, ",", "-", " ", false, "$"},
    };
    // The separators are expected to follow from the patterns, which is why Canadian French has a
    // space between hours and minutes: the quoted 'h' does not count.
    for (const Row& row : rows) {
        VRefPtr<VIntlMgr> m = Manager(row.dialect);
        EXPECT_EQ(m->GetDateOrder(), row.order) << row.dialect;
        EXPECT_EQ(U8(m->GetDecimalSeparator()), row.decimal) << row.dialect;
        EXPECT_EQ(U8(m->GetDateSeparator()), row.dateSeparator) << row.dialect;
        EXPECT_EQ(U8(m->GetTimeSeparator()), row.timeSeparator) << row.dialect;
        EXPECT_EQ(m->UseAmPm(), row.useAmPm) << row.dialect;
        if (row.currency != nullptr)
            EXPECT_EQ(U8(m->GetCurrencySymbol()), row.currency) << row.dialect;
        else
            EXPECT_FALSE(m->GetCurrencySymbol().IsEmpty());
        EXPECT_FALSE(m->GetThousandsSeparator().IsEmpty()) << row.dialect;
        EXPECT_FALSE(m->GetAMString().IsEmpty()) << row.dialect;
        EXPECT_FALSE(m->GetPMString().IsEmpty()) << row.dialect;
        EXPECT_NE(U8(m->GetAMString()), U8(m->GetPMString())) << row.dialect;

        // The patterns' shape: the short date has day, month and year in the
        // date order; the time patterns grow from short to full; "a" exactly
        // where AM and PM are shown.
        const std::string shortDate = U8(m->GetShortDatePattern());
        // The case of the letters matters, since a small 'm' would be minutes. In "M/d/yy" the
        // positions are 0 for M, 2 for d and 4 for y, which is the month, day, year order.
        const size_t d = shortDate.find('d'), mo = shortDate.find('M'), y = shortDate.find('y');
        // Checked before the positions are compared, because npos is the largest size_t and a
        // missing letter would pass as one that comes last.
        ASSERT_TRUE(d != std::string::npos && mo != std::string::npos && y != std::string::npos) << shortDate;
        const bool inOrder = (row.order == eDateOrder_MDY && mo < d && d < y) ||
                             (row.order == eDateOrder_DMY && d < mo && mo < y) ||
                             (row.order == eDateOrder_YMD && y < mo && mo < d);
        EXPECT_TRUE(inOrder) << shortDate;
        // The pattern and UseAmPm must agree, or a time on a twelve-hour clock could be shown
        // without its half of the day.
        EXPECT_EQ(U8(m->GetShortTimePattern()).find('a') != std::string::npos, row.useAmPm);
        EXPECT_EQ(U8(m->GetShortTimePattern()).find('s'), std::string::npos);
        EXPECT_NE(U8(m->GetMediumTimePattern()).find('s'), std::string::npos);
        EXPECT_NE(U8(m->GetLongTimePattern()).find('z'), std::string::npos);
        EXPECT_NE(U8(m->GetFullTimePattern()).find('z'), std::string::npos);
        EXPECT_NE(U8(m->GetFullDatePattern()).find("EEEE"), std::string::npos);
        EXPECT_FALSE(m->GetMediumDatePattern().IsEmpty());
        EXPECT_NE(U8(m->GetLongDatePattern()).find('y'), std::string::npos) << row.dialect;

        // A copy keeps the fields.
        VRefPtr<VIntlMgr> copy(m->Clone());
        EXPECT_EQ(U8(copy->GetShortDatePattern()), shortDate);
        EXPECT_EQ(copy->GetDateOrder(), row.order);
        EXPECT_EQ(U8(copy->GetDecimalSeparator()), row.decimal);
    }
}

TEST(VIntlMgrFormats, PatternLetters)
{
    VRefPtr<VIntlMgr> m = Manager(1033);
    const VTime t = UTC(2024, 3, 5, 14, 7, 9, 500);
    // A run longer than the letter's longest field is cut and the rest starts again: "ddd" is "05"
    // then "5", and "DDDD" is "065" then "65". A run of y has no such limit and pads with zeros,
    // and "yy" still gives all four digits. The day of the year is 31 + 29 + 5 = 65, as 2024 is a
    // leap year.
    const struct {
        const char* pattern;
        // Quotes protect nothing in these patterns, unlike in the locale's own. In the last row
        // the q between quotes disappears like other letters without a field, the a becomes PM,
        // and x and t are copied because they are no pattern letters.
        const char* expected;
    } rows[] = {
        {"yyyy-MM-dd HH:mm:ss", "2024-03-05 14:07:09"},
        {"h:mm a", "2:07 PM"},
        {"G GG GGG|GGGG|GGGGG", "AD AD AD|Anno Domini|A"},
        {"GGGGGG", "AAD"},  // a longer run starts a new token
        {"y Y yy yyyyyy", "2024 2024 2024 002024"},
        {"M MM L LL", "3 03 3 03"},
        {"MMM|MMMM|MMMMM|LLL|LLLL", "Mar|March|M|Mar|March"},
        {"MMMMMM", "M3"},          // MMMMM, then M
        {"d dd ddd", "5 05 055"},  // ddd is dd, then d
        {"D DD DDD DDDD", "65 65 065 06565"},
        {"E EE EEE|EEEE|EEEEE|EEEEEE", "Tue Tue Tue|Tuesday|T|Tu"},
        {"H HH h hh K KK k kk", "14 14 2 02 2 02 14 14"},
        {"m mm s ss", "7 07 9 09"},
        {"g ggggggggg", "2460374 002460374"},
        {"AFQSVWZceqsuvwz", "9"},  // only the s is a field
        {"Zz- 'x' \"q\", at", "- 'x' \"\", PMt"},
    };
    for (const auto& row : rows) {
        // Filled beforehand to show that the text is replaced, not added to.
        VString result("left over");
        // True asks for GMT, so the zone of the machine does not matter, and the null pointer
        // means that no month name is given.
        m->FormatDateTimeWithPattern(t, VString(row.pattern), true, nullptr, result);
        EXPECT_EQ(U8(result), row.expected) << row.pattern;
    }

    // The hours of each clock at midnight and noon.
    const struct {
        int hour;
        // In the order h, H, K, k, the ranges are 1 to 12, 0 to 23, 0 to 11 and 1 to 24. Midnight
        // therefore reads 12, 0, 0, 24 and noon 12, 12, 0, 12; the four differ only around these
        // hours.
        const char* expected;
    } hours[] = {{0, "12 0 0 24 AM"}, {11, "11 11 11 11 AM"}, {12, "12 12 0 12 PM"}, {23, "11 23 11 23 PM"}};
    for (const auto& row : hours) {
        VString result;
        m->FormatDateTimeWithPattern(UTC(2024, 3, 5, row.hour), VString("h H K k a"), true, nullptr, result);
        EXPECT_EQ(U8(result), row.expected) << row.hour;
    }

    // A given month name stands for the names of the month.
    const VString april("Avril");
    VString result;
    // The time is in March and the name is April's, so the result shows which of the two was used.
    // MMMMM takes the first letter of the given name, while MM still comes from the time.
    m->FormatDateTimeWithPattern(t, VString("MMM MMMM MMMMM MM"), true, &april, result);
    EXPECT_EQ(U8(result), "Avril Avril A 03");
    // Outside 1 to 12 there is no name, not even a given one's first letter.
    VTime timeOnly;
    // Month 0 stands for a time without a date. The given name is still written for MMM, but MMMMM
    // stays empty, and the time fields work as usual.
    timeOnly.FromUTCTime(0, 0, 0, 10, 20, 30, 0);
    m->FormatDateTimeWithPattern(timeOnly, VString("[MMM][MMMMM][HH:mm:ss]"), true, &april, result);
    EXPECT_EQ(U8(result), "[Avril][][10:20:30]");
    // Without a given name the three name fields are all empty, while M still writes the number 0.
    m->FormatDateTimeWithPattern(timeOnly, VString("[MMM][MMMM][MMMMM][M]"), true, nullptr, result);
    EXPECT_EQ(U8(result), "[][][][0]");
    // Names in the manager's language.
    VRefPtr<VIntlMgr> french = Manager(1036);
    // Only the names come from the manager's dialect; the order and the spaces are those of the
    // pattern.
    french->FormatDateTimeWithPattern(t, VString("EEEE d MMMM"), true, nullptr, result);
    EXPECT_EQ(U8(result), "mardi 5 mars");
    // An empty pattern gives an empty text.
    m->FormatDateTimeWithPattern(t, VString(), true, nullptr, result);
    EXPECT_TRUE(result.IsEmpty());
}

TEST(VIntlMgrFormats, CalendarNames)
{
    const struct {
        uint32 dialect;
        // Null in the Arabic row, where only the full names are compared. The short ones must
        // still be present, as the loop over the months checks.
        const char* shortJanuary;
        const char* january;
        const char* shortSunday;
        const char* sunday;
    } rows[] = {
        {1033, "Jan", "January", "Sun", "Sunday"},
        {1036, "janv.", "janvier", "dim.", "dimanche"},
        {1031, "Jan.", "Januar", "So.", "Sonntag"},
        {1041, "1\u6708", "1\u6708", "\u65E5", "\u65E5\u66DC\u65E5"},
        // The Gregorian months, although the locale's own calendar is another.
        {1025, nullptr, "\u064A\u0646\u0627\u064A\u0631", nullptr, "\u0627\u0644\u0623\u062D\u062F"},
    };
    for (const auto& row : rows) {
        VRefPtr<VIntlMgr> m = Manager(row.dialect);
        VString name;
        // Months count from 1, but days of the week count from 0, which is Sunday. The flag asks
        // for the short name.
        m->GetMonthName(1, false, name);
        EXPECT_EQ(U8(name), row.january) << row.dialect;
        m->GetWeekDayName(0, false, name);
        EXPECT_EQ(U8(name), row.sunday) << row.dialect;
        if (row.shortJanuary != nullptr) {
            m->GetMonthName(1, true, name);
            EXPECT_EQ(U8(name), row.shortJanuary) << row.dialect;
            m->GetWeekDayName(0, true, name);
            EXPECT_EQ(U8(name), row.shortSunday) << row.dialect;
        }
        // Twelve different months and seven different days, each present.
        std::vector<std::string> seen;
        for (int32 month = 1; month <= 12; ++month) {
            for (const bool shortName : {false, true}) {
                m->GetMonthName(month, shortName, name);
                EXPECT_FALSE(name.IsEmpty()) << row.dialect << " " << month;
                // Only full names are collected. In Japanese January has the same short and full
                // name, so adding both would make the search for duplicates fail.
                if (!shortName)
                    seen.push_back(U8(name));
            }
        }
        for (int32 day = 0; day <= 6; ++day) {
            m->GetWeekDayName(day, false, name);
            EXPECT_FALSE(name.IsEmpty()) << row.dialect << " " << day;
            seen.push_back(U8(name));
        }
        // std::unique sees only neighbours, so the names have to be sorted first. It returns the
        // end of the list exactly when nothing was repeated. Months and days share the list, so a
        // month named like a day would fail too.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << row.dialect;
        // Out of range: the text is emptied.
        for (const int32 month : {0, 13, -1, 1000}) {
            // Made anew in each turn, since a text emptied by the turn before would prove nothing.
            VString text("kept?");
            m->GetMonthName(month, true, text);
            EXPECT_TRUE(text.IsEmpty()) << month;
        }
        for (const int32 day : {-1, 7, 100}) {
            VString text("kept?");
            m->GetWeekDayName(day, false, text);
            EXPECT_TRUE(text.IsEmpty()) << day;
        }
    }
}

TEST(VIntlMgrFormats, OSStylesInGMT)
{
    // The 800 milliseconds show that seconds are cut and not rounded: the expected times end in
    // 09, not 10.
    const VTime t = UTC(2024, 3, 5, 14, 7, 9, 800);
    const struct {
        uint32 dialect;
        const char* shortDate;
        const char* mediumDate;
        const char* fullDate;
        const char* shortTime;
        const char* mediumTime;
        // A regular expression, because the zone may be written as GMT or UTC; the other columns
        // are exact texts.
        const char* longTime;
    } rows[] = {
        {1033, "3/5/24", "Mar 5, 2024", "Tuesday, March 5, 2024", "2:07 PM", "2:07:09 PM", "2:07:09 PM (GMT|UTC)"},
        {1036, "05/03/2024", "5 mars 2024", "mardi 5 mars 2024", "14:07", "14:07:09", "14:07:09 (GMT|UTC)"},
        {1031, "05.03.24", "05.03.2024", "Dienstag, 5. M\u00E4rz 2024", "14:07", "14:07:09", "14:07:09 (GMT|UTC)"},
        {1041, "2024/03/05", "2024/03/05", "2024\u5E743\u67085\u65E5\u706B\u66DC\u65E5", "14:07", "14:07:09",
         "14:07:09 (GMT|UTC)"},
    };
    for (const auto& row : rows) {
        VRefPtr<VIntlMgr> m = Manager(row.dialect);
        VString text;
        m->FormatDate(t, text, eOS_SHORT_FORMAT, true);
        EXPECT_EQ(Plain(text), row.shortDate) << row.dialect;
        m->FormatDate(t, text, eOS_MEDIUM_FORMAT, true);
        EXPECT_EQ(Plain(text), row.mediumDate) << row.dialect;
        // For a date the long style gives the full form, with the day of the week. For a time the
        // same style gives the long form, with the zone.
        m->FormatDate(t, text, eOS_LONG_FORMAT, true);
        EXPECT_EQ(Plain(text), row.fullDate) << row.dialect;
        m->FormatTime(t, text, eOS_SHORT_FORMAT, true);
        EXPECT_EQ(Plain(text), row.shortTime) << row.dialect;
        m->FormatTime(t, text, eOS_MEDIUM_FORMAT, true);
        EXPECT_EQ(Plain(text), row.mediumTime) << row.dialect;
        m->FormatTime(t, text, eOS_LONG_FORMAT, true);
        EXPECT_TRUE(Matches(Plain(text), row.longTime)) << row.dialect << " " << Plain(text);

        // Another style: the date is left as it was, the time is emptied.
        text.FromCString("as it was");
        // 5 is none of the styles used above. A caller that may pass such a value cannot tell from
        // the text whether the date was formatted, because the old contents stay.
        m->FormatDate(t, text, static_cast<EOSFormats>(5), true);
        EXPECT_EQ(U8(text), "as it was");
        m->FormatTime(t, text, static_cast<EOSFormats>(5), true);
        EXPECT_TRUE(text.IsEmpty());
        // The pattern form gives the manager's patterns' text.
        VString pattern;
        m->FormatDateTimeWithPattern(t, VString("yyyy"), true, nullptr, pattern);
        EXPECT_EQ(U8(pattern), "2024");
    }
}

TEST(VIntlMgrFormats, Durations)
{
    // A duration is written as a time of day. 3723000 is 3600000 + 120000 + 3000, one hour, two
    // minutes and three seconds, so American English adds AM to it. Whole days drop out, and 29
    // hours read as 05:00:00.
    const struct {
        uint32 dialect;
        int64 milliseconds;
        EOSFormats format;
        const char* expected;
    } rows[] = {
        {1033, 3723000, eOS_SHORT_FORMAT, "1:02 AM"},
        {1033, 3723999, eOS_MEDIUM_FORMAT, "1:02:03 AM"},  // milliseconds dropped
        {1036, 3723000, eOS_SHORT_FORMAT, "01:02"},
        {1036, 3723000, eOS_MEDIUM_FORMAT, "01:02:03"},
        {1036, 0, eOS_MEDIUM_FORMAT, "00:00:00"},
        {1036, 86400000 + 5 * 3600000, eOS_MEDIUM_FORMAT, "05:00:00"},  // the time style shows no days
        {1031, 45 * 60000 + 30000, eOS_MEDIUM_FORMAT, "00:45:30"},
        {1041, 13 * 3600000, eOS_MEDIUM_FORMAT, "13:00:00"},
    };
    for (const auto& row : rows) {
        VRefPtr<VIntlMgr> m = Manager(row.dialect);
        VString text("left over");
        m->FormatDuration(VDuration(row.milliseconds), text, row.format);
        EXPECT_EQ(Plain(text), row.expected) << row.dialect << " " << row.milliseconds;
    }
    VRefPtr<VIntlMgr> french = Manager(1036);
    VString text;
    // The long style adds a zone, and it must be GMT or UTC whatever the machine's zone, as a
    // duration belongs to no place.
    french->FormatDuration(VDuration(3723000), text, eOS_LONG_FORMAT);
    EXPECT_TRUE(Matches(Plain(text), "01:02:03 (GMT|UTC)")) << Plain(text);
    // An unknown style empties the text, as FormatTime does and FormatDate does not.
    french->FormatDuration(VDuration(3723000), text, static_cast<EOSFormats>(9));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(IntlFormatsZoned, DurationsDoNotDependOnTheZone)
{
    VRefPtr<VIntlMgr> french = Manager(1036);
    // Zones behind, at and ahead of GMT, one of them with a half-hour offset. If the duration
    // passed through local time, the result would move by the offset.
    for (const char* zone : {"UTC", "Europe/Paris", "America/New_York", "Australia/Lord_Howe"}) {
        UseZone(zone);
        VString text;
        french->FormatDuration(VDuration(3723000), text, eOS_MEDIUM_FORMAT);
        EXPECT_EQ(Plain(text), "01:02:03") << zone;
    }
}

TEST_F(IntlFormatsZoned, LocalTimeUsesTheOffsetOfItsDate)
{
    VRefPtr<VIntlMgr> french = Manager(1036);
    // The times are given in UTC and the texts expected in local time. Paris changes at 01:00 UTC:
    // in March 00:59 + 1 h is 01:59 and one minute later 01:00 + 2 h is 03:00. In October 00:59 +
    // 2 h is 02:59 and then 01:00 + 1 h is 02:00, so the same local hour comes twice.
    const struct {
        const char* zone;
        // On Lord Howe the offset goes from 11 h to 10 h 30 min: 14:59 + 11:00 is 01:59 on the
        // next day, and a minute later 15:00 + 10:30 is 01:30.
        VTime time;
        // Compared too because the offset can move the day: 02:00 UTC less the four hours of New
        // York's summer is 22:00 on the day before.
        const char* date;  // short date, local
        const char* time24;
    } rows[] = {
        {"Europe/Paris", UTC(2021, 1, 15, 12), "15/01/2021", "13:00"},
        {"Europe/Paris", UTC(2021, 7, 15, 12), "15/07/2021", "14:00"},
        {"Europe/Paris", UTC(2021, 3, 28, 0, 59), "28/03/2021", "01:59"},  // just before the change
        {"Europe/Paris", UTC(2021, 3, 28, 1, 0), "28/03/2021", "03:00"},   // just after
        {"Europe/Paris", UTC(2021, 10, 31, 0, 59), "31/10/2021", "02:59"},
        {"Europe/Paris", UTC(2021, 10, 31, 1, 0), "31/10/2021", "02:00"},
        {"America/New_York", UTC(2021, 1, 15, 12), "15/01/2021", "07:00"},
        {"America/New_York", UTC(2021, 7, 15, 12), "15/07/2021", "08:00"},
        {"America/New_York", UTC(2021, 3, 14, 6, 59), "14/03/2021", "01:59"},
        {"America/New_York", UTC(2021, 3, 14, 7, 0), "14/03/2021", "03:00"},
        {"America/New_York", UTC(2021, 7, 15, 2), "14/07/2021", "22:00"},  // the day before locally
        // Half an hour of daylight saving.
        {"Australia/Lord_Howe", UTC(2021, 1, 15, 12), "15/01/2021", "23:00"},
        {"Australia/Lord_Howe", UTC(2021, 7, 15, 12), "15/07/2021", "22:30"},
        {"Australia/Lord_Howe", UTC(2021, 4, 3, 14, 59), "04/04/2021", "01:59"},
        {"Australia/Lord_Howe", UTC(2021, 4, 3, 15, 0), "04/04/2021", "01:30"},
    };
    for (const auto& row : rows) {
        // The manager was made before the zone changes, so the zone has to be looked up when
        // formatting and must not be kept from creation.
        UseZone(row.zone);
        VString text;
        french->FormatDate(row.time, text, eOS_SHORT_FORMAT, false);
        EXPECT_EQ(Plain(text), row.date) << row.zone << " " << row.time24;
        french->FormatTime(row.time, text, eOS_SHORT_FORMAT, false);
        EXPECT_EQ(Plain(text), row.time24) << row.zone;
        // The toolbox's own patterns must agree with the operating system's styles on both sides
        // of a change, so the expected text is joined from the same two columns.
        french->FormatDateTimeWithPattern(row.time, VString("dd/MM/yyyy HH:mm"), false, nullptr, text);
        EXPECT_EQ(U8(text), std::string(row.date) + " " + row.time24) << row.zone;
        // In GMT the zone does not matter.
        french->FormatTime(row.time, text, eOS_MEDIUM_FORMAT, true);
        int16 y, mo, d, h, mi, s, ms;
        // Built from the UTC fields of the time, so the expected text does not depend on the zone
        // just set.
        row.time.GetUTCTime(y, mo, d, h, mi, s, ms);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", h, mi, s);
        EXPECT_EQ(Plain(text), expected) << row.zone;
    }
    // The long style names the zone in force at that date.
    UseZone("Europe/Paris");
    VRefPtr<VIntlMgr> german = Manager(1031);
    VString winter, summer;
    german->FormatTime(UTC(2021, 1, 15, 12), winter, eOS_LONG_FORMAT, false);
    german->FormatTime(UTC(2021, 7, 15, 12), summer, eOS_LONG_FORMAT, false);
    EXPECT_TRUE(Matches(Plain(winter), "13:00:00 .+")) << Plain(winter);
    EXPECT_TRUE(Matches(Plain(summer), "14:00:00 .+")) << Plain(summer);
    // Nine characters, the time "13:00:00" and a space, are skipped; what is left is the zone's
    // name, which must differ between winter and summer.
    EXPECT_NE(Plain(winter).substr(9), Plain(summer).substr(9));
    // A zone that ICU may not name keeps the offset glibc gives.
    UseZone("XYZ-5:30");
    VString text;
    // In a POSIX zone text the sign is reversed, so "-5:30" means ahead of GMT, and 12:00 + 5:30
    // gives 17:30.
    french->FormatTime(UTC(2021, 1, 15, 12), text, eOS_SHORT_FORMAT, false);
    EXPECT_EQ(Plain(text), "17:30");
}

TEST_F(IntlFormatsZoned, TimeFormatByOS)
{
    UseZone("America/New_York");
    const uint32 system = VIntlMgr::ResolveDialectCode(0);
    // FormatByOS is given no manager and takes the dialect of the current task, so the test
    // changes that dialect and sets the system's one again at the end.
    VTask::SetCurrentDialectCode(1036);
    const VTime t = UTC(2024, 3, 5, 14, 7, 9, 0);
    VString text;
    t.FormatByOS(text, true);
    EXPECT_EQ(Plain(text), "05/03/2024 14:07");
    t.FormatByOS(text, false);
    // On 5 March New York is still on winter time, five hours behind, so 14:07 becomes 09:07.
    EXPECT_EQ(Plain(text), "05/03/2024 09:07");
    t.GetString(text);  // in GMT
    EXPECT_EQ(Plain(text), "05/03/2024 14:07");
    VString date, time;
    // This form writes apart the two texts that the form with one text joins with a space.
    t.FormatByOS(date, time, false);
    EXPECT_EQ(Plain(date), "05/03/2024");
    EXPECT_EQ(Plain(time), "09:07");
    VTask::SetCurrentDialectCode(1033);
    t.FormatByOS(text, true);
    EXPECT_EQ(Plain(text), "3/5/24 2:07 PM");
    // A null time gives empty texts.
    VTime null;
    null.SetNull(true);
    // All three are filled, so that an empty text afterwards shows that the null time emptied it
    // and did not simply return.
    text.FromCString("x");
    date.FromCString("x");
    time.FromCString("x");
    null.FormatByOS(text, true);
    null.FormatByOS(date, time, true);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(date.IsEmpty());
    EXPECT_TRUE(time.IsEmpty());
    null.GetString(text);
    EXPECT_TRUE(text.IsEmpty());
    // The dialect belongs to the task and outlives the test, so leaving 1033 here could change the
    // formats that later tests on this thread see.
    VTask::SetCurrentDialectCode(system);
}

TEST(VIntlMgrFormats, CustomFormatTimeGivesNothing)
{
    VRefPtr<VIntlMgr> m = Manager(1033);
    VString result("something");
    // The pattern is valid for FormatDateTimeWithPattern, but this function returns 0 for it and
    // empties the text, so a caller must not expect the old contents to remain.
    EXPECT_EQ(m->CustomFormatTime(UTC(2024, 3, 5), true, VString("yyyy"), result), 0);
    EXPECT_TRUE(result.IsEmpty());
}

TEST(VIntlMgrFormats, UserFormatsLocaleFromTheEnvironment)
{
    // In order of priority. The formats follow LC_TIME, where the interface languages follow
    // LC_MESSAGES and LANGUAGE, so a user may have menus in one language and dates in another.
    const char* names[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* value = ::getenv(names[i]))
            saved[i] = value;
        ::unsetenv(names[i]);
    }
    const struct {
        const char* all;
        const char* time;
        const char* lang;
        // The encoding and the modifier are not part of it: "sr_RS@latin" gives "sr_RS". The first
        // variable that is set decides alone, so POSIX in LC_TIME gives no locale even though LANG
        // names a French one.
        const char* id;  // null: no locale
        const char* language;
    } rows[] = {
        {nullptr, "de_AT.UTF-8", "fr_FR.UTF-8", "de_AT", "de"}, {"en_IN.UTF-8", "de_AT.UTF-8", nullptr, "en_IN", "en"},
        {nullptr, nullptr, "sr_RS@latin", "sr_RS", "sr"},       {nullptr, nullptr, "C.UTF-8", nullptr, nullptr},
        {nullptr, "POSIX", "fr_FR", nullptr, nullptr},          {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& row : rows) {
        // In the same order as names, since the loop below pairs the two by index.
        const char* values[] = {row.all, row.time, row.lang};
        for (int i = 0; i < 3; ++i) {
            // A null cell has to unset the variable, or the value from the row before would still
            // be in force.
            if (values[i] != nullptr)
                ::setenv(names[i], values[i], 1);
            else
                ::unsetenv(names[i]);
        }
        const auto locale = platform::Locale::CreateUserFormatsLocale();
        if (row.id == nullptr) {
            EXPECT_EQ(locale, nullptr) << (row.lang ? row.lang : "none");
        } else {
            // Stops here when there is no locale, because the next lines read from it.
            ASSERT_NE(locale, nullptr) << row.id;
            EXPECT_EQ(locale->GetID(), row.id);
            EXPECT_EQ(locale->GetLanguage(), row.language);
        }
    }
    // Puts the saved values back, and removes the variables that were not set before, so that they
    // do not come back as empty texts.
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            ::setenv(names[i], saved[i]->c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}

}  // namespace
}  // namespace vemo
