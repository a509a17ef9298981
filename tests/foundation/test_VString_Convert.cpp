// VString byte blocks and C strings in the Unicode character sets, with
// malformed input.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/foundation/VStringTestAccess.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VTime.h"

namespace vemo {
namespace {

using Bytes = std::vector<uint8>;
using Units = std::u16string;

// Takes the length from the string, so a U+0000 inside the text does not cut the result short.
Units UnitsOf(const VString& text)
{
    return Units(reinterpret_cast<const char16_t*>(text.GetCPointer()), static_cast<size_t>(text.GetLength()));
}

TEST(VStringConvert, DecodeTable)
{
    struct Row {
        const char* name;
        CharSet charSet;
        Bytes bytes;
        Units units;
        size_t used;
    };
    // Bytes that begin a valid sequence are replaced together, others one by one: E2 82 gives one
    // U+FFFD, but 80 may not follow E0, so E0 80 AF gives three. An ASCII byte that breaks off a
    // sequence is kept. The native rows spell little-endian bytes and so expect such a machine. An
    // incomplete unit at the end adds no text; the native UTF-16 row counts it as used (5), the
    // big-endian rows do not (4).
    const Row rows[] = {
        {"UTF-8 euro", VTC_UTF_8, {0xE2, 0x82, 0xAC}, u"\u20AC", 3},
        {"UTF-8 truncated", VTC_UTF_8, {0xE2, 0x82}, u"\uFFFD", 2},
        {"UTF-8 stray trailing byte", VTC_UTF_8, {0xA9}, u"\uFFFD", 1},
        {"UTF-8 pair", VTC_UTF_8, {0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600", 4},
        {"UTF-8 overlong", VTC_UTF_8, {0xC0, 0x80}, u"\uFFFD\uFFFD", 2},
        {"UTF-8 overlong three", VTC_UTF_8, {0xE0, 0x80, 0xAF}, u"\uFFFD\uFFFD\uFFFD", 3},
        {"UTF-8 surrogate", VTC_UTF_8, {0xED, 0xA0, 0x80}, u"\uFFFD\uFFFD\uFFFD", 3},
        {"UTF-8 above U+10FFFF", VTC_UTF_8, {0xF4, 0x90, 0x80, 0x80}, u"\uFFFD\uFFFD\uFFFD\uFFFD", 4},
        {"UTF-8 ASCII after a lead byte", VTC_UTF_8, {0xE2, 'A', 'B'}, u"\uFFFDAB", 3},
        {"UTF-8 ASCII inside a sequence", VTC_UTF_8, {0xF0, 0x9F, '(', 0x80}, u"\uFFFD(\uFFFD", 4},
        {"UTF-8 bad second trailing byte", VTC_UTF_8, {0xE2, 0x82, 0x41}, u"\uFFFDA", 3},
        {"UTF-8 plain", VTC_UTF_8, {'a', 'b', 0, 'c'}, Units(u"ab\0c", 4), 4},
        {"UTF-16 native", VTC_UTF_16, {'A', 0, 'B', 0, 'C'}, u"AB", 5},
        {"UTF-16 big-endian", VTC_UTF_16_BIGENDIAN, {0, 'A', 0x20, 0xAC, 0xD8}, u"A\u20AC", 4},
        {"UTF-32 native", VTC_UTF_32, {0xAC, 0x20, 0, 0, 0x00, 0xF6, 0x01, 0x00}, u"\u20AC\U0001F600", 8},
        {"UTF-32 big-endian", VTC_UTF_32_BIGENDIAN, {0, 0, 0x20, 0xAC, 1}, u"\u20AC", 4},
        {"UTF-32 surrogate", VTC_UTF_32, {0x00, 0xD8, 0, 0}, u"\uFFFD", 4},
        {"UTF-32 above U+10FFFF", VTC_UTF_32, {0x00, 0x00, 0x11, 0x00, 'x', 0, 0, 0}, u"\uFFFDx", 8},
    };
    for (const Row& row : rows) {
        // The string starts out filled, so the row also fails if FromBlock leaves any old text
        // behind.
        VString text("previous");
        EXPECT_EQ(text.FromBlock(row.bytes.data(), row.bytes.size(), row.charSet), row.used) << row.name;
        EXPECT_EQ(UnitsOf(text), row.units) << row.name;
        EXPECT_EQ(text.GetCPointer()[text.GetLength()], 0) << row.name;

        // The same bytes are decoded behind existing text, which must stay in front unchanged.
        VString appended("x");
        appended.AppendBlock(row.bytes.data(), row.bytes.size(), row.charSet);
        EXPECT_EQ(UnitsOf(appended), u"x" + row.units) << row.name;
    }
}

TEST(VStringConvert, EncodeTable)
{
    struct Row {
        const char* name;
        Units units;
        CharSet charSet;
        Bytes bytes;
    };
    // A surrogate without its partner is written as U+FFFD, which is EF BF BD in UTF-8, and the
    // 'A' after it is kept. The pair for U+1F600 becomes one character of four bytes.
    const Row rows[] = {
        {"UTF-8", u"a\u00E9\u20AC\U0001F600", VTC_UTF_8, {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
        {"UTF-8 lone high surrogate", Units{0xD800, u'A'}, VTC_UTF_8, {0xEF, 0xBF, 0xBD, 'A'}},
        {"UTF-8 lone low surrogate", Units{0xDC00, u'A'}, VTC_UTF_8, {0xEF, 0xBF, 0xBD, 'A'}},
        {"UTF-8 high surrogate at the end", Units{u'A', 0xD800}, VTC_UTF_8, {'A', 0xEF, 0xBF, 0xBD}},
        {"UTF-16 big-endian", u"A\u20AC", VTC_UTF_16_BIGENDIAN, {0, 'A', 0x20, 0xAC}},
        {"UTF-32 native", u"A\U0001F600", VTC_UTF_32, {'A', 0, 0, 0, 0x00, 0xF6, 0x01, 0x00}},
        {"UTF-32 big-endian lone surrogate",
         Units{0xD800, u'A'},
         VTC_UTF_32_BIGENDIAN,
         {0, 0, 0xFF, 0xFD, 0, 0, 0, 'A'}},
    };
    for (const Row& row : rows) {
        const VString text(reinterpret_cast<const UniChar*>(row.units.data()), static_cast<int32>(row.units.size()));
        uint8 buffer[64];
        // The last two arguments ask for a terminator and a length prefix. With both false the
        // buffer holds text alone, so written covers all of it.
        const size_t written = text.ToBlock(buffer, sizeof(buffer), row.charSet, false, false);
        EXPECT_EQ(Bytes(buffer, buffer + written), row.bytes) << row.name;
        if (row.charSet == VTC_UTF_8) {
            EXPECT_EQ(to_string(text), std::string(row.bytes.begin(), row.bytes.end())) << row.name;
        }
    }
}

TEST(VStringConvert, ToBlockLayout)
{
    const VString text("abcdefghijkl");
    uint8 buffer[400];
    // The filler marks untouched bytes: buffer[10] must still hold 0xCC after a call that was
    // given 10 bytes.
    std::memset(buffer, 0xCC, sizeof(buffer));
    // 10 bytes with terminator and prefix: at most 8 bytes of text.
    EXPECT_EQ(text.ToBlock(buffer, 10, VTC_UTF_8, true, true), 8u);
    // One prefix byte, eight of text and one terminator fill the 10 bytes, so four of the twelve
    // letters are left out. The returned 8 counts the text alone.
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(std::memcmp(buffer + 1, "abcdefgh", 8), 0);
    EXPECT_EQ(buffer[9], 0);
    EXPECT_EQ(buffer[10], 0xCC);

    std::string long300(300, 'x');
    std::memset(buffer, 0xCC, sizeof(buffer));
    // A prefix of one byte cannot count above 255, so the 300 letters are refused and not cut,
    // although the buffer of 400 has room for them.
    EXPECT_EQ(VString(long300.c_str()).ToBlock(buffer, sizeof(buffer), VTC_UTF_8, false, true), 0u);
    EXPECT_EQ(buffer[0], 0);

    std::memset(buffer, 0xCC, sizeof(buffer));
    // In UTF-16 the prefix and the terminator take two bytes each, which leaves 6 bytes for three
    // units. The result is in bytes and the prefix in units, hence 6 and 3.
    EXPECT_EQ(text.ToBlock(buffer, 10, VTC_UTF_16, true, true), 6u);
    uint16 prefix = 0;
    std::memcpy(&prefix, buffer, 2);
    EXPECT_EQ(prefix, 3);
    EXPECT_EQ(buffer[8], 0);
    EXPECT_EQ(buffer[9], 0);
    EXPECT_EQ(buffer[10], 0xCC);

    // Too small for the prefix and terminator: nothing.
    EXPECT_EQ(text.ToBlock(buffer, 1, VTC_UTF_8, true, true), 0u);
    // A UTF-8 form is never cut inside a character.
    const VString euro("\xE2\x82\xAC\xE2\x82\xAC");
    // Two characters of three bytes need 6, so only the first is written and two of the 5 bytes
    // stay unused.
    EXPECT_EQ(euro.ToBlock(buffer, 5, VTC_UTF_8, false, false), 3u);
}

TEST(VStringConvert, UnsupportedCharSetFailsCleanly)
{
    // 5000 is no character set of the table, and 0 is "none".
    for (const CharSet charSet : {static_cast<CharSet>(5000), VTC_UNKNOWN}) {
        VTask::FlushErrors();
        VString text("previous");
        const uint8 bytes[] = {'a', 'b'};
        EXPECT_EQ(text.FromBlock(bytes, sizeof(bytes), charSet), 0u);
        // A failed conversion empties the string; it does not keep "previous".
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_EQ(VTask::GetLastError(), VE_CONVERSION_FAILED);
        // Dropping the first error makes sure that the next check sees the one from ToBlock.
        VTask::FlushErrors();
        uint8 buffer[8];
        EXPECT_EQ(VString("x").ToBlock(buffer, sizeof(buffer), charSet, true, false), 0u);
        EXPECT_EQ(VTask::GetLastError(), VE_CONVERSION_FAILED);
        VTask::FlushErrors();
    }
}

TEST(VStringConvert, OtherCharSetsGoThroughTheirConverters)
{
    VTask::FlushErrors();
    // Mac Roman: 0x8E is e with acute, 0xDB the euro sign.
    const uint8 macRoman[] = {'c', 'a', 'f', 0x8E, ' ', 0xDB};
    VString text;
    EXPECT_EQ(text.FromBlock(macRoman, sizeof(macRoman), VTC_MAC_ROMAN), sizeof(macRoman));
    EXPECT_EQ(UnitsOf(text), u"caf\u00E9 \u20AC");
    // Only the three ASCII letters are passed, so the result does not hang on how the system's
    // character set reads 0x8E.
    text.AppendBlock(macRoman, 3, VTC_SYSTEM);
    EXPECT_EQ(UnitsOf(text), u"caf\u00E9 \u20ACcaf");

    uint8 buffer[16];
    const VString source(reinterpret_cast<const UniChar*>(u"caf\u00E9 \u20AC\u4E00"), 7);
    const size_t written = source.ToBlock(buffer, sizeof(buffer), VTC_MAC_ROMAN, true, true);
    // A character that Mac Roman lacks is written as "?".
    EXPECT_EQ(Bytes(buffer, buffer + written + 1), (Bytes{7, 'c', 'a', 'f', 0x8E, ' ', 0xDB, '?'}));
    // written counts the seven text bytes without the prefix byte, so the terminator stands one
    // place further on.
    EXPECT_EQ(buffer[written + 1], 0);

    // Shift_JIS: a lead byte cut by the end of the block stays unread.
    const uint8 sjis[] = {0x82, 0xA0, 'x', 0x82};
    // 82 A0 is one character and 'x' the next, so 3 of the 4 bytes are used. A caller that reads
    // in pieces can put the rest before its next block.
    EXPECT_EQ(text.FromBlock(sjis, sizeof(sjis), VTC_SHIFT_JIS), 3u);
    EXPECT_EQ(UnitsOf(text), u"\u3042x");
    // Neither the "?" written above nor the cut lead byte is reported as an error.
    EXPECT_EQ(VTask::GetLastError(), VE_OK);
}

TEST(VStringConvert, CStringsAndWideText)
{
    EXPECT_EQ(UnitsOf(VString("plain")), u"plain");
    EXPECT_EQ(UnitsOf(VString("caf\xC3\xA9")), u"caf\u00E9");
    // The character beyond U+FFFF must become a surrogate pair, whatever the size of wchar_t.
    EXPECT_EQ(UnitsOf(VString(L"wide \U0001F600")), u"wide \U0001F600");
    EXPECT_TRUE(VString(static_cast<const char*>(nullptr)).IsEmpty());
    VString text("a");
    text.AppendCString("b\xC3\xA9");
    EXPECT_EQ(UnitsOf(text), u"ab\u00E9");
    text.FromCString("xyz");
    EXPECT_EQ(UnitsOf(text), u"xyz");
    text.FromOsType(static_cast<uint32>(MakeOsType("abcd")));
    EXPECT_EQ(UnitsOf(text), u"abcd");
    text.AppendOsType(static_cast<uint32>(MakeOsType("efgh")));
    EXPECT_EQ(UnitsOf(text), u"abcdefgh");
    const uint8 bytes[] = {0xFF, 0xFE, 'A', 0};
    // The first two bytes are a byte order mark; the pointer is moved past them, so just 'A' is
    // decoded.
    EXPECT_EQ(UnitsOf(VString(bytes + 2, 2, VTC_UTF_16)), u"A");
    EXPECT_EQ(to_string(VString()), "");
}

// Times and durations through a string, in both directions and through the
// value slots that other kinds call.
TEST(VStringConvert, TimesAndDurations)
{
    // Up to three numbers end in seconds, and a fourth adds milliseconds. "1:02:03" is 3600 + 120
    // + 3 = 3723 seconds.
    const struct {
        const char* text;
        int64 milliseconds;
    } durations[] = {
        {"90", 90000},         // seconds alone
        {"1:30", 90000},       // minutes and seconds
        {"1:02:03", 3723000},  // hours, minutes, seconds
        {"0:0:1:500", 1500},   // and milliseconds
    };
    for (const auto& r : durations) {
        VDuration duration;
        VString(r.text).GetDuration(duration);
        EXPECT_EQ(duration.ConvertToMilliseconds(), r.milliseconds) << r.text;
        VDuration viaValue;
        viaValue.FromValue(VString(r.text));
        EXPECT_EQ(viaValue.ConvertToMilliseconds(), r.milliseconds) << r.text;
    }
    VString text("stale");
    text.FromDuration(VDuration(1500));
    // A duration is written as plain milliseconds, while a lone number is read as seconds, as with
    // "90" above. The two directions are therefore not the inverse of each other.
    EXPECT_EQ(to_string(text), "1500");
    // Null wins over the stored 5: the text becomes empty, not "5".
    VDuration nullDuration(5);
    nullDuration.SetNull(true);
    text.FromDuration(nullDuration);
    EXPECT_EQ(to_string(text), "");

    // Numbers in the order year, month, day, hour, minute, second, millisecond.
    VTime time;
    VString("2021-07-15 12:30:15.250").GetTime(time);
    int16 f[7];
    time.GetUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    EXPECT_EQ((std::vector<int16>(f, f + 7)), (std::vector<int16>{2021, 7, 15, 12, 30, 15, 250}));
    // Day first with the '!' form, through the value slot.
    VTime dayFirst;
    dayFirst.FromValue(VString("15!7!2021"));
    // The year comes last in this text, so 15 is taken as the day and 2021 as the year.
    EXPECT_EQ(dayFirst.GetYear(), 2021);
    EXPECT_EQ(dayFirst.GetMonth(), 7);
    EXPECT_EQ(dayFirst.GetDay(), 15);
    // The time's own text, whatever the locale makes of it.
    VString expected;
    time.GetString(expected);
    text.FromTime(time);
    EXPECT_EQ(to_string(text), to_string(expected));
}

}  // namespace
}  // namespace vemo
