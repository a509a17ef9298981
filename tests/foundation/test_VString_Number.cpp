// VString numbers, booleans, codes, byte blocks and line endings.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CommaLocale.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VLong.h"
#include "tests/support/TaskRunner.h"

namespace vemo {
namespace {

std::string Text(const VString& s)
{
    return to_string(s);
}

TEST(VStringNumber, IntegersToText)
{
    struct Row {
        // Captureless lambdas convert to this pointer type, so rows can call different overloads
        // while sharing one check.
        void (*make)(VString&);
        const char* expected;
    } rows[] = {
        {[](VString& s) { s.FromLong(0); }, "0"},
        {[](VString& s) { s.FromLong(-2147483647 - 1); }, "-2147483648"},
        {[](VString& s) { s.FromLong(2147483647); }, "2147483647"},
        {[](VString& s) { s.FromLong8(std::numeric_limits<int64>::min()); }, "-9223372036854775808"},
        {[](VString& s) { s.FromLong8(-42); }, "-42"},
        {[](VString& s) { s.FromULong8(18446744073709551615ULL); }, "18446744073709551615"},
        {[](VString& s) { s.FromByte(static_cast<char>(-1)); }, "-1"},
        {[](VString& s) { s.FromByte(static_cast<char>(-128)); }, "-128"},
        {[](VString& s) { s.FromWord(-32768); }, "-32768"},
        {[](VString& s) { s.FromBoolean(7); }, "true"},
        {[](VString& s) { s.FromBoolean(0); }, "false"},
        {[](VString& s) { s = ToString(18446744073709551615UL); }, "18446744073709551615"},
        {[](VString& s) { s = ToString(-5); }, "-5"},
        {[](VString& s) { s = ToString(-9000000000LL); }, "-9000000000"},
        {[](VString& s) {
             // The append calls return the string and keep what is there, here "x=" followed by
             // 12, a comma and 0.
             s.FromString(VString("x="));
             s.AppendLong(12).AppendUniChar(u',');
             s.AppendULong8(0);
         },
         "x=12,0"},
    };
    for (const Row& row : rows) {
        // Starting from longer text shows that a short number replaces it completely, with no old
        // characters left behind the digits.
        VString s("some longer previous text that lives in a heap block");
        row.make(s);
        EXPECT_EQ(Text(s), row.expected);
        EXPECT_FALSE(s.IsNull());
    }
}

// Every digit count, at both ends, signed and unsigned, replacing and
// appending: the digits are rendered in groups whose edges lie at these
// lengths.
TEST(VStringNumber, IntegersOfEveryLength)
{
    std::vector<uint64> values = {0, 1, 9};
    // Walks the powers of ten with both neighbours, for instance 99, 100 and 101, so each digit
    // count is met at its smallest and largest value. The test before the multiplication ends the
    // loop at 10^19, the last power that fits; one more step would wrap round and the loop would
    // go on with wrong values.
    for (uint64 power = 10;; power *= 10) {
        values.push_back(power - 1);
        values.push_back(power);
        values.push_back(power + 1);
        if (power > std::numeric_limits<uint64>::max() / 10)
            break;
    }
    values.push_back(std::numeric_limits<uint64>::max());
    values.push_back(static_cast<uint64>(std::numeric_limits<int64>::max()));
    for (const uint64 value : values) {
        VString s("some longer previous text that lives in a heap block");
        s.FromULong8(value);
        EXPECT_EQ(Text(s), std::to_string(value));
        // Four units of inline room are too few for most of these values, which reach 20 digits,
        // so the number must move to a larger buffer without losing any.
        VStr<4> small;
        small.FromULong8(value);
        EXPECT_EQ(Text(small), std::to_string(value));
        // Values above the signed maximum have no int64 counterpart, so they take part in the
        // unsigned checks alone.
        if (value > static_cast<uint64>(std::numeric_limits<int64>::max()))
            continue;
        const auto positive = static_cast<int64>(value);
        // Negating is defined for each value that gets here, as none exceeds the int64 maximum.
        // The int64 minimum has no positive partner and is covered in the table test above.
        for (const int64 signedValue : {positive, -positive}) {
            s.FromLong8(signedValue);
            EXPECT_EQ(Text(s), std::to_string(signedValue));
            // Appending starts behind existing text, so the digits must be placed after "n=" and
            // not at the start of the buffer.
            VString appended("n=");
            appended.AppendLong8(signedValue);
            EXPECT_EQ(Text(appended), "n=" + std::to_string(signedValue));
        }
    }
}

// A number never writes into text that the string does not own.
TEST(VStringNumber, NumbersLeaveForeignBuffersAlone)
{
    static const UniChar kLiteral[] = u"constant";
    CVSTR_struct constant(kLiteral);
    // The new text is longer than the literal it replaces, and writing it in place would mean
    // writing to constant data. The literal is compared afterwards to show it is unchanged.
    constant.FromLong8(-123456789012345);
    EXPECT_EQ(Text(constant), "-123456789012345");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(kLiteral)), u"constant");
    UniChar outside[4] = {u'a', u'b', u'c', 0};
    // The string is laid over a local array: three units of text in a buffer whose size is given
    // in bytes, here four units with the terminator. "0.125" needs five units and a terminator, so
    // it does not fit there.
    VString laid(outside, 3, sizeof outside);
    laid.FromReal(0.125);
    EXPECT_EQ(Text(laid), "0.125");
    EXPECT_EQ(outside[0], u'a');
}

TEST(VStringNumber, ReplacingKeepsSmallBuffers)
{
    VString s;
    // Asks for room for 20 units, after which Validate(0) sets the length back to zero, so the
    // string is empty but has a buffer larger than its text needs.
    s.GetCPointerForWrite(20);
    s.Validate(0);
    s.AppendCString("abc");
    // The pointer comparison below is about small buffers, so the test stops here if the capacity
    // turns out larger than that.
    ASSERT_LE(s.GetCapacity(), 32);
    const UniChar* before = s.GetCPointer();
    s.FromLong(5);
    // An unchanged pointer shows that the small buffer is used again for the new number.
    EXPECT_EQ(s.GetCPointer(), before);
    VStr<8> big;
    big.GetCPointerForWrite(100);
    big.Validate(0);
    big.AppendCString("abc");
    big.FromLong(5);
    // A large block, in contrast, is given up when a number replaces the text: the capacity falls
    // from at least 100 units back to the inline size.
    EXPECT_EQ(big.GetCapacity(), big.GetInlineCapacity());
    // A shared block is left to its other holder.
    VString shared(VString(std::string(100, 'a').c_str()));
    VString other(shared);
    shared.FromLong(1);
    EXPECT_EQ(Text(shared), "1");
    // Writing "1" into the shared characters would also have changed this second string, so its
    // full length is checked.
    EXPECT_EQ(other.GetLength(), 100);
    VString null(true);
    null.FromLong(3);
    EXPECT_FALSE(null.IsNull());
}

// Reals are written with 14 significant digits. 12345678901234 has exactly 14 and stays plain,
// while 10^14 needs 15 and becomes "1E+14". On the small side 0.0001 is still plain and 1e-5 takes
// an exponent.
TEST(VStringNumber, RealsToText)
{
    struct Row {
        double value;
        const char* expected;
    } rows[] = {
        {0.1, "0.1"},
        {1e20, "1E+20"},
        {1.0 / 3, "0.33333333333333"},
        {0, "0"},
        {-2.5, "-2.5"},
        {123456789012345678.0, "1.2345678901235E+17"},
        {1e-5, "1E-05"},
        {0.0001, "0.0001"},
        {100000000000000.0, "1E+14"},
        {12345678901234.0, "12345678901234"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {5e-324, "4.9406564584125E-324"},
    };
    for (const Row& row : rows) {
        VString s;
        s.FromReal(row.value);
        EXPECT_EQ(Text(s), row.expected) << row.value;
        char printed[64];
        // Prints the same value through the C library, so the table, VString and "%.14G" must all
        // agree, infinities and NaN included.
        std::snprintf(printed, sizeof printed, "%.14G", row.value);
        EXPECT_EQ(Text(s), printed);
    }
}

// Integer parsing skips characters that are not digits instead of stopping at them, so "12a34" is
// 1234 and "1 000" is 1000. A minus sign counts even after a digit if more digits follow ("0-7" is
// -7), but not at the end ("5-" is 5).
TEST(VStringNumber, TextToIntegers)
{
    struct Row {
        const char* text;
        // A value that does not fit the narrower type gives 0 and is not truncated: 3000000000
        // reads as 0 through GetLong, and 40000 as 0 through GetWord.
        int64 long8;
        int32 long4;
        int16 word;
    } rows[] = {
        {"", 0, 0, 0},
        {"12a34", 1234, 1234, 1234},
        {"-5", -5, -5, -5},
        {"5-", 5, 5, 5},
        {"3.9", 3, 3, 3},
        {"3000000000", 3000000000LL, 0, 0},
        {"40000", 40000, 40000, 0},
        {"-2147483648", -2147483648LL, -2147483647 - 1, 0},
        {"-32768", -32768, -32768, -32768},
        {"--7", -7, -7, -7},
        {"0-7", -7, -7, -7},
        {"abc", 0, 0, 0},
        {"1 000", 1000, 1000, 1000},
    };
    for (const Row& row : rows) {
        const VString s(row.text);
        EXPECT_EQ(s.GetLong8(), row.long8) << row.text;
        EXPECT_EQ(s.GetLong(), row.long4) << row.text;
        EXPECT_EQ(s.GetWord(), row.word) << row.text;
    }
}

// The decimal parse stops at the current dialect's decimal separator and
// skips every other non-digit, the other dialect's separator included.
TEST(VStringNumber, TextToIntegersStopsAtTheDialectsDecimalSeparator)
{
    // The dialect is a setting of the current task, which is why the body runs through RunInTask.
    test::RunInTask([] {
        VTask::SetCurrentDialectCode(1036, 1);
        // Everything below depends on this dialect using a decimal comma, so the test stops if it
        // does not.
        ASSERT_EQ(Text(VTask::GetCurrentIntlManager()->GetDecimalSeparator()), ",");
        EXPECT_EQ(VString("3,9").GetLong8(), 3);
        // The point is not the separator in this dialect, so it is skipped like any other
        // character and both digits count, giving 39.
        EXPECT_EQ(VString("3.9").GetLong8(), 39);
        // The second dialect swaps the two results, which shows that the separator is looked up at
        // each parse and not fixed by the first one.
        VTask::SetCurrentDialectCode(1033, 1);
        EXPECT_EQ(VString("3,9").GetLong8(), 39);
        EXPECT_EQ(VString("3.9").GetLong8(), 3);
    });
}

// Unlike the integer parse, this one stops at the first character that cannot continue the number:
// "3,5" is 3, and "12" followed by an accented letter is 12 whatever comes after. Leading spaces
// and one sign are accepted, so "+-4" is 0. In hexadecimal, "-0x1p3" is -(1 * 2^3) = -8.
TEST(VStringNumber, TextToReals)
{
    struct Row {
        const char* text;
        double value;
        // The flag covers both ends of the range: "1e-400" reads as 0 and still sets it. The word
        // "inf" does not set it, because infinity was asked for and did not arise from a number
        // too large.
        bool overflow;
    } rows[] = {
        {"", 0, false},
        {"0.1", 0.1, false},
        {"1E+20", 1e20, false},
        {"  -2.5xyz", -2.5, false},
        {"+4", 4, false},
        {"+-4", 0, false},
        {"0x10", 16, false},
        {"-0x1p3", -8, false},
        {"1e400", HUGE_VAL, true},
        {"-1e400", -HUGE_VAL, true},
        {"1e-400", 0, true},
        {"inf", HUGE_VAL, false},
        {"abc", 0, false},
        {"3,5", 3, false},
        {"12\u00e934", 12, false},
        {"0.33333333333333", 0.33333333333333, false},
    };
    for (const Row& row : rows) {
        const VString s(row.text);
        // The flag starts at the opposite of the expected value, so a call that forgets to set it
        // fails the row.
        bool overflow = !row.overflow;
        EXPECT_EQ(s.GetRealCheckOverflow(&overflow), row.value) << row.text;
        EXPECT_EQ(overflow, row.overflow) << row.text;
        EXPECT_EQ(s.GetReal(), row.value) << row.text;
    }
    // NaN is unequal to itself, so it cannot be a row in a table compared by equality.
    EXPECT_TRUE(std::isnan(VString("nan").GetReal()));
}

TEST(VStringNumber, RealsIgnoreTheProcessLocale)
{
    // The results are kept outside the block so that they are checked after the comma locale has
    // gone out of scope, and so that the test framework does not format its messages under it.
    std::string written, printed;
    double read = 0, hexRead = 0;
    {
        const test::StCommaLocale comma;
        // Without such a locale on the machine the test would prove nothing, so it is skipped and
        // does not count as passed.
        if (!comma.IsActive())
            GTEST_SKIP() << "no locale with a decimal comma";
        VString s;
        s.FromReal(2.5);
        written = Text(s);
        read = VString("1.25").GetReal();
        hexRead = VString("+1.5").GetReal();
        // Printf hands reals to C-style conversions, so it needs the same independence from the
        // locale as FromReal and GetReal.
        s.Printf("%.2f|%g", 0.5, 1.5);
        printed = Text(s);
    }
    EXPECT_EQ(written, "2.5");
    EXPECT_EQ(read, 1.25);
    EXPECT_EQ(hexRead, 1.5);
    EXPECT_EQ(printed, "0.50|1.5");
}

// With the prefix, the digits are padded to a width of 4, 8 or 16 chosen by the value: 0x12345
// needs five digits and gets eight, and 0x12 gets four even as a long long. A single char is
// padded to two. Without the prefix there is no padding.
TEST(VStringNumber, Hexadecimal)
{
    struct Row {
        // A negative number is written at the width of its own type: -1 as an int gives eight F
        // digits, as a long long sixteen and as a char two, so the overload picked by the argument
        // matters.
        void (*make)(VString&);
        const char* expected;
    } rows[] = {
        {[](VString& s) { s.FromHexLong(255, false); }, "FF"},
        {[](VString& s) { s.FromHexLong(255, true); }, "0x00FF"},
        {[](VString& s) { s.FromHexLong(0x12345, true); }, "0x00012345"},
        {[](VString& s) { s.FromHexLong(0x123456789LL, true); }, "0x0000000123456789"},
        {[](VString& s) { s.FromHexLong(0x12345678LL, true); }, "0x12345678"},
        {[](VString& s) { s.FromHexLong(0x12LL, true); }, "0x0012"},
        {[](VString& s) { s.FromHexLong(static_cast<unsigned char>(10), true); }, "0x0A"},
        {[](VString& s) { s.FromHexLong(static_cast<char>(-1), false); }, "FF"},
        {[](VString& s) { s.FromHexLong(0, true); }, "0x0000"},
        {[](VString& s) { s.FromHexLong(0, false); }, "0"},
        {[](VString& s) { s.FromHexLong(-1, false); }, "FFFFFFFF"},
        {[](VString& s) { s.FromHexLong(-1LL, false); }, "FFFFFFFFFFFFFFFF"},
        {[](VString& s) { s.FromHexLong(0xFFFFFFFFFFFFFFFFULL, true); }, "0xFFFFFFFFFFFFFFFF"},
        {[](VString& s) { s.FromHexLong(0xABCu, false); }, "ABC"},
    };
    for (const Row& row : rows) {
        VString s("previous");
        row.make(s);
        EXPECT_EQ(Text(s), row.expected);
    }
    // Reading passes over characters that are not hexadecimal digits: "zz1" is 1, and in "0x1F"
    // the "x" is skipped after a zero, which leaves 0x1F = 31. Case does not matter.
    struct Parse {
        const char* text;
        uint64 value;
    } parses[] = {{"0x1F", 31}, {"", 0}, {"ff", 255}, {"zz1", 1}, {"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFULL}};
    for (const Parse& p : parses)
        EXPECT_EQ(VString(p.text).GetHexLong(), p.value) << p.text;
}

TEST(VStringNumber, BooleansAndCodes)
{
    // The whole text has to be the word "true", in any mix of case; a longer word, "yes" or "1" is
    // false.
    struct Row {
        const char* text;
        bool value;
    } rows[] = {{"true", true}, {"TRUE", true}, {"True", true},  {"1", false},
                {"yes", false}, {"", false},    {"truee", false}};
    for (const Row& row : rows)
        EXPECT_EQ(VString(row.text).GetBoolean() != 0, row.value) << row.text;

    // The code is built from the first four bytes, the first one highest, and short text is filled
    // up with spaces (0x20): "ab" gives 61 62 20 20. Longer text is cut after four.
    EXPECT_EQ(VString("ab").GetOsType(), 0x61622020u);
    EXPECT_EQ(VString("abcdef").GetOsType(), 0x61626364u);
    EXPECT_EQ(VString("").GetOsType(), 0x20202020u);
    // The bytes are those of UTF-8, so one accented letter already takes two of the four places.
    EXPECT_EQ(VString("\u00e9").GetOsType(), 0xC3A92020u);
    VString code;
    code.FromOsType(0x54455854);
    EXPECT_EQ(Text(code), "TEXT");
    EXPECT_EQ(Text(VOsTypeString(0x61626364)), "abcd");
}

TEST(VStringNumber, Values)
{
    VLong value(42);
    VString s("n=");
    s.AppendValue(value);
    EXPECT_EQ(Text(s), "n=42");
}

TEST(VStringNumber, ToBlockLayouts)
{
    struct Row {
        const char* name;
        const char* text;
        CharSet charSet;
        size_t size;
        bool terminate;
        bool prefix;
        // Counts the bytes of text alone, without prefix and terminator. In the first row a
        // 10-byte buffer gives one byte to each of these and leaves 8 for the text.
        size_t result;
        // The UTF-16 prefix takes two bytes and holds the number of units, 2 for "ab"; the
        // big-endian row expects the number of bytes, 4. In the cut row, 8 bytes less 2 for the
        // prefix and 2 for the terminator leave room for two units. When prefix and terminator do
        // not fit, nothing is written.
        std::vector<uint8> bytes;  // the start of the buffer
    } rows[] = {
        {"utf8 prefix+term",
         "abcdefghijkl",
         VTC_UTF_8,
         10,
         true,
         true,
         8,
         {8, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0}},
        {"utf8 plain", "ab", VTC_UTF_8, 10, false, false, 2, {'a', 'b', 0xEE}},
        {"utf8 term", "ab", VTC_UTF_8, 10, true, false, 2, {'a', 'b', 0}},
        {"utf16 prefix", "ab", VTC_UTF_16, 10, true, true, 4, {2, 0, 'a', 0, 'b', 0, 0, 0}},
        {"utf16 cut", "abcdef", VTC_UTF_16, 8, true, true, 4, {2, 0, 'a', 0, 'b', 0, 0, 0}},
        {"utf16be", "ab", VTC_UTF_16_BIGENDIAN, 10, true, true, 4, {4, 0, 'a', 0, 'b', 0}},
        {"utf32be", "a", VTC_UTF_32_BIGENDIAN, 10, false, false, 4, {0, 0, 0, 'a'}},
        {"too small utf8", "ab", VTC_UTF_8, 1, true, true, 0, {0xEE}},
        {"too small utf16", "ab", VTC_UTF_16, 3, true, true, 0, {0xEE, 0xEE, 0xEE}},
        {"exactly overhead", "ab", VTC_UTF_8, 2, true, true, 0, {0, 0}},
        {"latin1", "\u00e9", VTC_WIN_LATIN_1, 4, true, false, 1, {0xE9, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The filler serves twice: inside the given size it shows which bytes were left alone, and
        // the eight extra bytes behind it reveal a write past the end.
        std::vector<uint8> buffer(row.size + 8, 0xEE);
        const size_t result =
            VString(row.text).ToBlock(buffer.data(), row.size, row.charSet, row.terminate, row.prefix);
        EXPECT_EQ(result, row.result);
        for (size_t i = 0; i < row.bytes.size(); ++i)
            EXPECT_EQ(buffer[i], row.bytes[i]) << "byte " << i;
        for (size_t i = row.size; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xEE) << "written past the buffer at " << i;
    }
    // 300 bytes with a one-byte prefix: the prefix is 0 and so is the result.
    std::vector<uint8> buffer(400, 0xEE);
    // A single byte can hold counts up to 255, so the length of this text has no valid prefix.
    EXPECT_EQ(VString(std::string(300, 'x').c_str()).ToBlock(buffer.data(), buffer.size(), VTC_UTF_8, true, true), 0u);
    EXPECT_EQ(buffer[0], 0);
}

// A byte order mark wins over the character set passed in, which each row deliberately gives
// wrong. The call returns the set it actually used, and the mark itself does not become part of
// the text.
TEST(VStringNumber, BlocksWithMarks)
{
    struct Row {
        std::vector<uint8> bytes;
        CharSet given;
        CharSet used;
        const char* text;
    } rows[] = {
        {{0xEF, 0xBB, 0xBF, 'h', 'i'}, VTC_WIN_LATIN_1, VTC_UTF_8, "hi"},
        {{0xFE, 0xFF, 0, 'h', 0, 'i'}, VTC_UTF_8, VTC_UTF_16_BIGENDIAN, "hi"},
        {{0xFF, 0xFE, 'h', 0, 'i', 0}, VTC_UTF_8, VTC_UTF_16, "hi"},
    };
    for (const Row& row : rows) {
        VString s;
        EXPECT_EQ(s.FromBlockWithOptionalBOM(row.bytes.data(), row.bytes.size(), row.given), row.used);
        EXPECT_EQ(Text(s), row.text);
    }
    VString s;
    const uint8 odd[] = {'a', 'b', 'c', 'd', 'e'};
    // Five bytes hold two whole UTF-16 units and one byte over. The odd byte adds no unit, yet the
    // result still reports all five bytes.
    EXPECT_EQ(s.FromBlock(odd, 5, VTC_UTF_16), 5u);
    EXPECT_EQ(s.GetLength(), 2);
    VMemoryBuffer<> out;
    ASSERT_TRUE(VString("h\u00e9").ToBuffer(out, VTC_UTF_8));
    // One byte for "h" and two for the accented letter; no terminator is counted.
    EXPECT_EQ(out.GetDataSize(), 3u);
}

// The first line break decides, even if others follow: "a\r\nb\rc" is CRLF and "a\nb\r\n" is LF.
// Text without a break returns the mode passed as the argument.
TEST(VStringNumber, CarriageReturnModes)
{
    struct Row {
        const char16_t* text;
        ECarriageReturnMode mode;
    } rows[] = {
        {u"a\r\nb\rc", eCRM_CRLF}, {u"a\nb\r\n", eCRM_LF}, {u"a\rb\n", eCRM_CR},
        {u"abc", eCRM_NATIVE},     {u"", eCRM_NATIVE},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VString(reinterpret_cast<const UniChar*>(row.text)).GetCarriageReturnMode(eCRM_NATIVE), row.mode);
}

TEST(VStringNumber, ConvertCarriageReturnsOfStrings)
{
    // Contains each kind of break once, and a non-ASCII letter that must come through unchanged.
    const char16_t* source = u"one\rtwo\nthree\r\nf\u00e9ur";
    struct Row {
        ECarriageReturnMode mode;
        const char16_t* expected;
    } rows[] = {
        {eCRM_CRLF, u"one\r\ntwo\r\nthree\r\nf\u00e9ur"},
        {eCRM_LF, u"one\ntwo\nthree\nf\u00e9ur"},
        {eCRM_CR, u"one\rtwo\rthree\rf\u00e9ur"},
        {eCRM_NATIVE, u"one\rtwo\nthree\r\nf\u00e9ur"},
        {static_cast<ECarriageReturnMode>(9), u"one\rtwo\nthree\r\nf\u00e9ur"},
    };
    for (const Row& row : rows) {
        VString s(reinterpret_cast<const UniChar*>(source));
        // eCRM_NATIVE and a value outside the enumeration leave the text as it is, so mixed breaks
        // stay mixed.
        s.ConvertCarriageReturns(row.mode);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(s.GetCPointer())), row.expected);
    }
    // Many breaks in a tight inline buffer: the string grows once and every
    // break is converted.
    VStr<8> tight(reinterpret_cast<const UniChar*>(u"\n\n\r\n\r\r\n\n"));
    tight.ConvertCarriageReturns(eCRM_CRLF);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(tight.GetCPointer())), u"\r\n\r\n\r\n\r\n\r\n\r\n");
    VString null(true);
    null.ConvertCarriageReturns(eCRM_CRLF);
    // Converting must not turn a null string into an empty one.
    EXPECT_TRUE(null.IsNull());
}

TEST(VStringNumber, ConvertCarriageReturnsInBuffers)
{
    // The same text in each set; the line breaks must change and nothing
    // else. The UTF sets also carry units whose bytes hold 0x0A and 0x0D.
    struct Set {
        CharSet charSet;
        // U+010A has the bytes 01 0A and U+0D0A the bytes 0D 0A, so a conversion that looks for
        // single bytes instead of whole units would damage them. U+1000A ends in 0A in UTF-32.
        // Latin-1 has none of these characters and gets a plain accented letter.
        const char16_t* text;
    } sets[] = {
        {VTC_UTF_8, u"a\rb\nc\r\nd\u010Ae\u0D0Af"},
        {VTC_UTF_16, u"a\rb\nc\r\nd\u010Ae\u0D0Af"},
        {VTC_UTF_16_BIGENDIAN, u"a\rb\nc\r\nd\u010Ae\u0D0Af"},
        {VTC_UTF_32, u"a\rb\nc\r\nd\u010Ae\u0D0Af\U0001000A"},
        {VTC_UTF_32_BIGENDIAN, u"a\rb\nc\r\nd\u010Ae\u0D0Af\U0001000A"},
        {VTC_WIN_LATIN_1, u"a\rb\nc\r\nd\u00e9e"},
    };
    const ECarriageReturnMode modes[] = {eCRM_CRLF, eCRM_LF, eCRM_CR};
    for (const Set& set : sets) {
        for (ECarriageReturnMode mode : modes) {
            SCOPED_TRACE(testing::Message() << "set " << set.charSet << " mode " << mode);
            const VString source(reinterpret_cast<const UniChar*>(set.text));
            VMemoryBuffer<> buffer;
            ASSERT_TRUE(source.ToBuffer(buffer, set.charSet));
            VString::ConvertCarriageReturns(buffer, set.charSet, mode);
            VString back;
            back.FromBlock(buffer.GetDataPtr(), static_cast<size_t>(buffer.GetDataSize()), set.charSet);
            // The expected text comes from the string overload, whose results the tests above
            // check against literals; the buffer overload has to agree with it in each set and
            // mode.
            VString expected(source);
            expected.ConvertCarriageReturns(mode);
            EXPECT_EQ(Text(back), Text(expected));
        }
    }
    VMemoryBuffer<> none;
    none.AddData("a\nb", 3);
    // With an unknown set the width of a unit is not known, so the bytes stay untouched; a
    // conversion would have made the three bytes four.
    VString::ConvertCarriageReturns(none, VTC_UNKNOWN, eCRM_CRLF);
    EXPECT_EQ(none.GetDataSize(), 3u);
}

TEST(VStringNumber, StringConverter)
{
    // Breaks are converted as part of the change of form, so three units become four bytes. The
    // size leaves out the terminator, which GetCPointer still provides.
    StStringConverter<char> small(VString("a\nb"), VTC_UTF_8, eCRM_CRLF);
    EXPECT_TRUE(small.IsOK());
    EXPECT_STREQ(small.GetCPointer(), "a\r\nb");
    EXPECT_EQ(small.GetSize(), 4u);
    const std::string longText(2000, 'z');
    StStringConverter<char> large(VString(longText.c_str()), VTC_UTF_8);
    EXPECT_TRUE(large.IsOK());
    EXPECT_EQ(large.GetSize(), 2000u);
    EXPECT_EQ(std::strlen(large.GetCPointer()), 2000u);
    // The copy must carry the whole converted text, and it is then moved from. Comparing contents
    // instead of pointers makes the check hold wherever the bytes are stored.
    StStringConverter<char> copy(large);
    EXPECT_EQ(std::string(copy.GetCPointer()), longText);
    StStringConverter<char> moved(std::move(copy));
    EXPECT_EQ(std::string(moved.GetCPointer()), longText);
    // The same converter can take a new string afterwards; the result must be the new text alone,
    // with nothing left of the 2000 earlier bytes.
    EXPECT_STREQ(moved.ConvertString(VString("\u00e9")), "\xC3\xA9");
}

// Text whose bytes outgrow the inline buffer goes to a grown block in every
// form, including the ones whose converter reports a full output as failure.
TEST(VStringNumber, StringConverterGrowsForEveryForm)
{
    const VString text(std::string(300, 'q').c_str());
    const struct {
        CharSet set;
        // 300 ASCII letters take one, two or four bytes each depending on the form, hence 300, 600
        // and 1200, again without the terminator.
        size_t bytes;
    } rows[] = {{VTC_UTF_8, 300}, {VTC_UTF_16, 600}, {VTC_UTF_32, 1200}, {VTC_UTF_32_BIGENDIAN, 1200}};
    for (const auto& row : rows) {
        StStringConverter<char> converted(text, row.set);
        EXPECT_TRUE(converted.IsOK()) << row.set;
        EXPECT_EQ(converted.GetSize(), row.bytes) << row.set;
    }
}

}  // namespace
}  // namespace vemo
