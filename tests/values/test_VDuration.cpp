// Durations: setters, parts, arithmetic, conversions with other kinds, raw
// and stream forms, and the decimal, ISO 8601, colon and JSON texts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "tests/support/CommaLocale.h"
#include "tests/support/ValueStreams.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VLong.h"

namespace vemo {
namespace {

// Option 1 asks GetXMLString for the form with designators; with 0 the same call gives a count of
// whole seconds, as the last check of the writer test shows.
std::string ISO(int64 ms)
{
    VString text;
    VDuration(ms).GetXMLString(text, 1);
    return to_string(text);
}

std::string Formatted(const VDuration& d)
{
    // GetFormattedString appends to the text it is given, so the helper has to start from a new
    // one.
    VString text;
    d.GetFormattedString(text);
    return to_string(text);
}

TEST(VDuration, PartsAndFormattedText)
{
    VDuration d;
    d.SetDuration(1, 1, 1, 1, 1);
    // 86,400,000 + 3,600,000 + 60,000 + 1,000 + 1 = 90,061,001, so a lost part changes the sum.
    EXPECT_EQ(d.ConvertToMilliseconds(), 90061001);
    int32 p[5];
    d.GetDuration(p[0], p[1], p[2], p[3], p[4]);
    for (int32 part : p)
        EXPECT_EQ(part, 1);
    EXPECT_EQ(Formatted(d), "1:1:1:1:1");
    // Each part carries the sign of the count: -1500 divides into -1 second with -500 milliseconds
    // left, not into -2 and +500. GetLong cuts toward zero in the same way.
    EXPECT_EQ(Formatted(VDuration(-1500)), "0:0:0:-1:-500");
    EXPECT_EQ(VDuration(-1500).GetLong(), -1);
    VDuration null;
    null.SetNull(true);
    EXPECT_EQ(Formatted(null), "-1:-1:-1:-1:-1");
    // The text starts as "x" because GetString must replace what it holds, even when a null
    // duration gives the empty text. GetFormattedString appends instead, hence the "t=" further
    // down.
    VString text("x");
    null.GetString(text);
    EXPECT_EQ(to_string(text), "");
    VDuration(3723000).GetString(text);
    EXPECT_EQ(to_string(text), "3723000");
    VString appended("t=");
    d.GetFormattedString(appended);
    EXPECT_EQ(to_string(appended), "t=1:1:1:1:1");
    // 64-bit products.
    d.SetDuration(100000, 0, 0, 0, 0);
    EXPECT_EQ(d.ConvertToMilliseconds(), 8640000000000LL);
    // The day count still fits the int32 argument, but its product with 86,400,000 is about
    // 1.7e17, so the factors must be widened before they are multiplied.
    d.AddDays(2000000000);
    EXPECT_EQ(d.ConvertToMilliseconds(), 8640000000000LL + 2000000000LL * 86400000);
}

TEST(VDuration, ISO8601Writer)
{
    // The day part is left out when it is zero, while hours, minutes and seconds are written even
    // then. A fraction appears only when milliseconds are left over, and has 14 decimals. One
    // minus before the P covers the whole text. INT64_MIN has no positive int64 counterpart, so
    // its magnitude cannot come from a plain int64 negation.
    const struct {
        int64 ms;
        const char* text;
    } rows[] = {
        {90061001, "P1DT1H1M1.00100000000000S"},
        {3723000, "PT1H2M3S"},
        {0, "PT0H0M0S"},
        {86400000, "P1DT0H0M0S"},
        {1500, "PT0H0M1.50000000000000S"},
        {-1500, "-PT0H0M1.50000000000000S"},
        {-3723000, "-PT1H2M3S"},
        {-90061001, "-P1DT1H1M1.00100000000000S"},
        {INT64_MIN, "-P106751991167DT7H12M55.80800000000000S"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ISO(r.ms), r.text) << r.ms;
    VDuration null;
    null.SetNull(true);
    VString text;
    null.GetXMLString(text, 1);
    // A null duration reports -1 for each part and the writer puts the parts down as they come, so
    // there is no leading minus, and -1 second with -1 millisecond becomes -1.001.
    EXPECT_EQ(to_string(text), "P-1DT-1H-1M-1.00100000000000S");
    VDuration(90061001).GetXMLString(text, 0);
    EXPECT_EQ(to_string(text), "90061");
}

TEST(VDuration, ISO8601TextIgnoresTheProcessLocale)
{
    // The texts are made inside the block and compared after it, when the locale object is gone. A
    // machine without such a locale skips the test, since a pass there would prove nothing.
    std::string seconds, days;
    {
        const test::StCommaLocale comma;
        if (!comma.IsActive())
            GTEST_SKIP() << "no locale with a decimal comma";
        seconds = ISO(1500);
        days = ISO(90061001);
    }
    EXPECT_EQ(seconds, "PT0H0M1.50000000000000S");
    EXPECT_EQ(days, "P1DT1H1M1.00100000000000S");
}

TEST(VDuration, XMLReader)
{
    // A year counts as 360 days and a month as 30: the first row is 360 + 60 + 3 = 423 days, or
    // 36,547,200,000 ms, plus 14,706,500 ms for 4:05:06.5. Without designators, up to three
    // numbers end in seconds, a fourth is milliseconds, and an empty one counts as 0. Overflow
    // depends on the form: text with designators gives 0, while plain and colon numbers stop at
    // the nearest int64 limit.
    const struct {
        const char* text;
        int64 ms;
    } rows[] = {
        {"P1Y2M3DT4H5M6.5S", 36561906500LL},
        {"PT1000H", 3600000000LL},
        {"P2W", 14 * 86400000LL},
        {"PT1.5H", 5400000},
        {"PT0,5M", 30000},
        {"P1.5D", 129600000},
        {"P1W2DT3S", 9 * 86400000LL + 3000},
        {"-PT1H2M3S", -3723000},
        {"-PT0H0M1.50000000000000S", -1500},
        {"PT1.001S", 1001},
        {"PT0.300S", 300},
        {"PT0.29S", 290},  // decimal fractions are exact
        {"PT0.57S", 570},
        {"P0.001D", 86400},
        {"PT1.0019999S", 1001},  // truncated, not rounded
        {"-P106751991167DT7H12M55.808S", INT64_MIN},
        {"P106751991167DT7H12M55.808S", 0},  // beyond the largest count
        {"90", 90000},
        {"1500", 1500000},
        {"1:30", 90000},
        {"1:02:03", 3723000},
        {"1:02:03:004", 3723004},
        {"1::5", 3605000},
        {"P", 0},
        {"PX", 0},
        {"P99999999999999999999Y", 0},
        {"99999999999999999", INT64_MAX},
        {"-99999999999999999", INT64_MIN},
        {"99999999999999999:0", INT64_MAX},
    };
    for (const auto& r : rows) {
        // Starting at 7 and null gives the zero rows their meaning: the reader must store 0 and
        // clear the null mark even for "P" or "PX", for which it still returns true.
        VDuration d(7);
        d.SetNull(true);
        EXPECT_TRUE(d.FromXMLString(VString(r.text))) << r.text;
        EXPECT_EQ(d.ConvertToMilliseconds(), r.ms) << r.text;
        EXPECT_FALSE(d.IsNull()) << r.text;
    }
    // Every writer text reads back to its count.
    for (int64 ms : {int64(0), int64(1), int64(-1), int64(999), int64(90061001), int64(-90061001), int64(3723000),
                     int64(-86400000), int64(123456789012LL), INT64_MAX, INT64_MIN}) {
        VDuration back;
        back.FromXMLString(VString(ISO(ms).c_str()));
        EXPECT_EQ(back.ConvertToMilliseconds(), ms) << ISO(ms);
    }
    // Every millisecond of a second, with and without days.
    for (int64 base : {int64(0), int64(59000), int64(3 * 86400000LL + 7000), int64(-5000)}) {
        for (int64 x = 1; x < 1000; ++x) {
            // The offset moves away from zero, so a negative base keeps its whole seconds: -5000
            // with 1 gives -5001, written as -PT0H0M5.00100000000000S.
            const int64 ms = base < 0 ? base - x : base + x;
            VDuration back;
            back.FromXMLString(VString(ISO(ms).c_str()));
            ASSERT_EQ(back.ConvertToMilliseconds(), ms) << ISO(ms);
        }
    }
    // A text past 255 bytes is read whole: padded numbers and a long
    // fraction keep their designators at the end.
    const std::string zeros(300, '0');
    const struct {
        std::string text;
        int64 ms;
    } longRows[] = {
        {"P" + zeros + "1D", 86400000},
        {"-P" + zeros + "2DT" + zeros + "3H", -(2 * 86400000LL + 3 * 3600000LL)},
        {"PT1.5" + zeros + "S", 1500},
    };
    for (const auto& r : longRows) {
        VDuration d;
        EXPECT_TRUE(d.FromXMLString(VString(r.text.c_str())));
        EXPECT_EQ(d.ConvertToMilliseconds(), r.ms) << r.text.size() << " bytes";
    }
}

TEST(VDuration, JSONForms)
{
    const struct {
        int64 ms;
        // The option picks the form: 4 gives h:mm:ss text, 2 a number of milliseconds and 0 a
        // number of seconds. Hours run on past a day, so 90,061,001 ms becomes 25:01:01 and its
        // last millisecond is dropped.
        uint32 options;
        const char* text;  // null: a number
        double number;
    } rows[] = {
        {3723000, 4, "1:02:03", 0},     {90061001, 4, "25:01:01", 0}, {0, 4, "0:00:00", 0},
        {3723000, 2, nullptr, 3723000}, {3723000, 0, nullptr, 3723},
    };
    for (const auto& r : rows) {
        VJSONValue json;
        EXPECT_EQ(VDuration(r.ms).GetJSONValue(json, r.options), VE_OK);
        if (r.text) {
            VString text;
            json.GetString(text);
            EXPECT_EQ(to_string(text), r.text);
        } else {
            EXPECT_EQ(json.GetNumber(), r.number);
        }
    }
    VDuration null;
    null.SetNull(true);
    // The value starts as a number, so ending as null proves that GetJSONValue wrote to it.
    VJSONValue json(1.0);
    null.GetJSONValue(json, 0);
    EXPECT_TRUE(json.IsNull());
    VDuration d;
    // The text "1500" counts milliseconds here, whereas FromXMLString reads the same text as
    // seconds, and FromJSONValue below takes the number 2.5 as seconds.
    d.FromJSONString(VString("1500"), 0);
    EXPECT_EQ(d.ConvertToMilliseconds(), 1500);
    d.FromJSONValue(VJSONValue(2.5));
    EXPECT_EQ(d.ConvertToMilliseconds(), 2500);
    d.FromJSONValue(VJSONValue(JSON_null));
    EXPECT_TRUE(d.IsNull());
}

TEST(VDuration, ConversionsAndArithmetic)
{
    VDuration d;
    d.FromReal(1.5);
    EXPECT_EQ(d.ConvertToMilliseconds(), 1500);
    d.FromLong(-2);
    EXPECT_EQ(d.ConvertToMilliseconds(), -2000);
    d.FromBoolean(true);
    EXPECT_EQ(d.ConvertToMilliseconds(), 1000);
    EXPECT_EQ(VDuration(1500).GetReal(), 1.5);
    // 300,000 ms is 300 seconds, and the byte keeps the low 8 bits: 300 - 256 = 44.
    EXPECT_EQ(VDuration(300000).GetByte(), 44);
    d.FromNbMilliseconds(0);
    d.AddDays(30);
    EXPECT_EQ(d.ConvertToMilliseconds(), 2592000000LL);
    const struct {
        int64 start;
        // The member pointer lets one loop run all five setters. Each replaces its own part and
        // keeps the others: hour 5 on 1:02:03 gives 5:02:03, which is 18,000,000 + 123,000 ms.
        void (VDuration::*adjust)(int32);
        int32 value;
        int64 result;
    } adjust[] = {
        {3723000, &VDuration::AdjustDay, 30, 2595723000LL},   {3723000, &VDuration::AdjustHour, 5, 18123000},
        {3723004, &VDuration::AdjustMillisecond, 7, 3723007}, {3723000, &VDuration::AdjustMinute, 0, 3603000},
        {3723000, &VDuration::AdjustSecond, 59, 3779000},
    };
    for (const auto& r : adjust) {
        VDuration x(r.start);
        (x.*r.adjust)(r.value);
        EXPECT_EQ(x.ConvertToMilliseconds(), r.result);
    }
    // A VLong given to FromRESTValue counts milliseconds, unlike the seconds that FromLong takes.
    VLong two(2500);
    d.FromRESTValue(two);
    EXPECT_EQ(d.ConvertToMilliseconds(), 2500);
    VDuration three(3);
    three.Multiply(0.5);
    // 3 * 0.5 = 1.5 is cut to 1, not rounded to 2.
    EXPECT_EQ(three.ConvertToMilliseconds(), 1);
    EXPECT_TRUE(std::isinf(VDuration(5).Divide(VDuration(0))));
    VDuration r(7);
    r.Remainder(VDuration(0));
    // A zero divisor leaves the count alone, and the next step relies on that: 7 % 4 = 3.
    EXPECT_EQ(r.ConvertToMilliseconds(), 7);
    r.Remainder(VDuration(4));
    EXPECT_EQ(r.ConvertToMilliseconds(), 3);
    VDuration nullSum(5);
    nullSum.SetNull(true);
    // The null mark is kept apart from the count: Add leaves the mark set while the sum 5 + 5 goes
    // on beneath it. Below, copy construction drops the mark, but FromValue takes over both mark
    // and count.
    nullSum.Add(VDuration(5));
    EXPECT_TRUE(nullSum.IsNull());
    EXPECT_EQ(nullSum.ConvertToMilliseconds(), 10);
    EXPECT_EQ(VDuration(5).CompareTo(VDuration(-5)), CR_BIGGER);
    EXPECT_TRUE(VDuration(-5) < VDuration(5));
    VDuration copy(nullSum);
    EXPECT_FALSE(copy.IsNull());
    VDuration fromValue;
    fromValue.FromValue(nullSum);
    EXPECT_TRUE(fromValue.IsNull());
    EXPECT_EQ(fromValue.ConvertToMilliseconds(), 10);
}

TEST(VDuration, RawAndStreamForms)
{
    // The eight bytes all differ, so the first stored byte tells the order: 0x01 for big endian,
    // 0x08 for little endian.
    const VDuration d(0x0102030405060708LL);
    unsigned char raw[8];
    EXPECT_EQ(d.WriteToPtr(raw, false, 0), raw + 8);
    // The loaded value belongs to the caller, so the unique_ptr deletes it, through the VValue
    // base.
    std::unique_ptr<VValue> loaded(VDuration::sInfo.LoadFromPtr(raw, false));
    EXPECT_EQ(*static_cast<VDuration*>(loaded.get()), d);
    const int64 a = -5, b = 3;
    EXPECT_EQ(VDuration::sInfo.CompareTwoPtrToData(&a, &b, false), CR_SMALLER);
    for (bool bigEndian : {false, true}) {
        const test::Bytes bytes = test::WriteValue(d, bigEndian);
        ASSERT_EQ(bytes.size(), 8u);
        EXPECT_EQ(bytes[0], bigEndian ? 0x01 : 0x08);
        VDuration back;
        EXPECT_EQ(test::ReadValue(back, bytes, bigEndian), VE_OK);
        EXPECT_EQ(back, d);
    }
}

}  // namespace
}  // namespace vemo
