/*
 * Checks the text the JSON writer produces for values, strings, names, numbers and containers, and
 * the errors it gives for cycles, repeats and deep nesting. Where a general rule exists, the
 * expected text isn't spelled out but taken from the string's or the real's own JSON form, so the
 * writer's separate paths must agree with those. Two helpers parse input and write it with a fresh
 * writer; tests about what a writer keeps between calls hold on to one themselves. Flags are
 * passed as plain bits, and the tables show what each combination does to the text.
 */
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/JSONNumberText.h"
#include "toolbox/values/VReal.h"

namespace vemo {
namespace {

// A parse failure is recorded with the text but doesn't stop the test, which goes on with the
// value as it is.
VJSONValue Parse(const char* text)
{
    VJSONValue value;
    EXPECT_EQ(VJSONImporter::ParseString(VString(text), value, 0x3), VE_OK) << text;
    return value;
}

// Uses a new writer for each call, so nothing carries over from one to the next. The text is
// returned even when writing failed; tests of a failure pass an error pointer and ignore the text.
std::string Write(const VJSONValue& value, uint32 flags, VError* error = nullptr)
{
    VString out;
    VJSONWriter writer(flags);
    const VError result = writer.StringifyValue(value, out);
    if (error != nullptr)
        *error = result;
    return to_string(out);
}

TEST(VJSONWriter, ValuesAndFlags)
{
    VJSONValue date;
    // The short date form in the table must give this leap day back unchanged.
    date.SetDate(2024, 2, 29);
    const struct {
        const char* what;
        VJSONValue value;
        // In these rows bit 0x1 adds quotes around strings, 0x8 gives the indented layout, 0x10
        // leaves strings unescaped, 0x200 writes the short date and 0x400 also escapes "&" and the
        // apostrophe.
        uint32 flags;
        // Numbers carry at most 14 significant digits, with trailing zeros dropped:
        // 9007199254740992 rounds to 9.0071992547410E+15 and is written 9.007199254741E+15.
        // Exponents have at least two digits, and NaN and infinity become null.
        const char* text;
    } rows[] = {
        {"null", VJSONValue(JSON_null), 1, "null"},
        {"undefined", VJSONValue(), 1, "null"},
        {"true", VJSONValue(JSON_true), 1, "true"},
        {"1.0", VJSONValue(1.0), 1, "1"},
        {"0.1", VJSONValue(0.1), 1, "0.1"},
        {"0.00001", VJSONValue(0.00001), 1, "1E-05"},
        {"pi", VJSONValue(3.14159265358979), 1, "3.1415926535898"},
        {"1e300", VJSONValue(1e300), 1, "1E+300"},
        {"2^53", VJSONValue(9007199254740992.0), 1, "9.007199254741E+15"},
        {"NaN", VJSONValue(std::nan("")), 1, "null"},
        {"infinity", VJSONValue(-HUGE_VAL), 1, "null"},
        {"unquoted string", VJSONValue(VString("a\"b")), 0, "a\\\"b"},
        {"quoted string", VJSONValue(VString("a\"b")), 1, "\"a\\\"b\""},
        {"control and slash", Parse("\"\\u0001/\\u001f\\u007f\\t\""), 1, "\"\\u0001/\\u001F\\u007F\\t\""},
        {"raw string", VJSONValue(VString("a\"b")), 0x11, "\"a\"b\""},
        {"amp and apos", VJSONValue(VString("&'")), 0x401, "\"\\u0026\\u0027\""},
        {"non-ASCII", VJSONValue(VString("é😀")), 1, "\"é😀\""},
        {"short date", date, 0x201, "\"2024-02-29\""},
        {"object", Parse(R"({"b":1,"a":[true,null,"x"],"e":{}})"), 1, R"({"b":1,"a":[true,null,"x"],"e":{}})"},
        {"empty array", Parse("[]"), 1, "[]"},
        {"pretty", Parse(R"({"a":1,"b":[2,3]})"), 9, "{\n\t\"a\": 1,\n\t\"b\": [\n\t\t2,\n\t\t3\n\t]\n}"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Write(row.value, row.flags), row.text) << row.what;
}

// The writer escapes text itself, in runs; its strings and names must read
// exactly as the string's own JSON form under the same flags.
TEST(VJSONWriter, TextMatchesTheStringsOwnJSONForm)
{
    // The first 0x180 units cover the control characters, ASCII and some units beyond. A plain run
    // and the awkward units follow, with 0xD800 and 0xDFFF side by side, so together they form a
    // surrogate pair.
    std::u16string units;
    for (UniChar c = 0; c < 0x180; ++c)
        units += c;
    units += u"plain run";
    for (const UniChar c : {UniChar(0xD800), UniChar(0xDFFF), UniChar(0xFFFF), UniChar(u'"'), UniChar(u'\\')})
        units += c;
    // The length is given explicitly because the text begins with the unit 0, which must be part
    // of it and not its end.
    const VString text(reinterpret_cast<const UniChar*>(units.data()), static_cast<int32>(units.size()));
    for (const uint32 flags : {0x0u, 0x1u, 0x400u, 0x401u, 0x10u, 0x11u, 0x9u}) {
        VString expected;
        ASSERT_EQ(text.GetJSONString(expected, flags), VE_OK);
        VJSONValue value(text);
        EXPECT_EQ(Write(value, flags), to_string(expected)) << "flags " << flags;

        VJSONValue object(JSON_object);
        object.SetProperty(text, VJSONValue(JSON_null));
        VString name;
        // Names are compared without bit 0x10, since they stay escaped when values are raw: flags
        // 0x11 give a name as under 0x1, and 0x10 as under 0x0, without quotes.
        ASSERT_EQ(text.GetJSONString(name, flags & ~0x10u), VE_OK);
        // Bit 0x8 adds a line break and a tab before the name, a space after the colon and a line
        // break before the closing brace.
        const std::string separator = (flags & 0x8) != 0 ? "\n\t" : "";
        EXPECT_EQ(Write(object, flags), "{" + separator + to_string(name) + ((flags & 0x8) != 0 ? ": " : ":") +
                                            "null" + ((flags & 0x8) != 0 ? "\n" : "") + "}")
            << "name, flags " << flags;
    }
    EXPECT_EQ(Write(VJSONValue(VString("")), 1), "\"\"");
}

// Runs that need no escape are copied several units at a time: each unit
// that needs one, at every place of a run and beside units above U+7FFF,
// must come out as the string's own JSON form writes it.
TEST(VJSONWriter, EscapesAtEveryPlaceOfARun)
{
    // Mixes units that need an escape with their plain neighbours: 0x20 follows the last control
    // character, 0x21 stands just before the quote, and 0x5B and 0x5D lie on both sides of the
    // backslash. A range check that is off by one fails on one of them.
    const UniChar special[] = {0x00, 0x08, 0x1F, u'"', u'\\', 0x7F, u'&', u'\'', 0x20, 0x21, 0x5B, 0x5D,
                               0x80, 0x7FFF, 0x8000, 0xD800, 0xFFFF};
    for (const UniChar c : special) {
        // With 0 to 16 units in front and 9 behind, the special unit falls on each offset of a
        // block of up to 16 units, and on the first unit after it.
        for (int32 before = 0; before < 17; ++before) {
            // 0x9FFF needs no escape but is negative when read as a signed 16-bit number, so a
            // signed comparison would take it for a control character.
            for (const UniChar filler : {UniChar(u'a'), UniChar(0x9FFF)}) {
                std::u16string units(static_cast<size_t>(before), filler);
                units += c;
                units += std::u16string(9, filler);
                const VString text(reinterpret_cast<const UniChar*>(units.data()), static_cast<int32>(units.size()));
                // Under 0x1 the "&" and the apostrophe belong to the plain run; under 0x401 they
                // interrupt it.
                for (const uint32 flags : {0x1u, 0x401u}) {
                    VString expected;
                    ASSERT_EQ(text.GetJSONString(expected, flags), VE_OK);
                    EXPECT_EQ(Write(VJSONValue(text), flags), to_string(expected))
                        << "unit " << static_cast<int>(c) << " after " << before << " flags " << flags;
                }
            }
        }
    }
}

// A long text leaves in the block it was written in: it must be whole, and
// the writer must serve again afterwards.
TEST(VJSONWriter, LongTextsAndWriterReuse)
{
    VJSONValue array(JSON_array);
    std::string expected = "[";
    for (int i = 0; i < 5000; ++i) {
        // The tab in each item forces an escape between two plain runs. The expected text has it
        // as a backslash and a "t".
        array.GetArray()->Push(VJSONValue(VString(("item\t" + std::to_string(i)).c_str())));
        expected += (i > 0 ? ",\"item\\t" : "\"item\\t") + std::to_string(i) + "\"";
    }
    expected += "]";
    VJSONWriter writer(0x1);
    // Each round writes the long text, over 45,000 units, and then a short one with the same
    // writer. Anything left over from one text would show in the next.
    for (int round = 0; round < 2; ++round) {
        VString out;
        ASSERT_EQ(writer.StringifyValue(array, out), VE_OK);
        EXPECT_EQ(to_string(out), expected) << "round " << round;
        VString small;
        ASSERT_EQ(writer.StringifyValue(VJSONValue(1.5), small), VE_OK);
        EXPECT_EQ(to_string(small), "1.5");
    }
}

TEST(VJSONWriter, NumbersMatchTheRealsJSONForm)
{
    // The values sit around 2^53 - 1 = 9007199254740991, the largest integer the writer spells out
    // in full here, and include the signed zeros. 4503599627370495.5 lies just below 2^52, the
    // last range where a double can still hold a half.
    const double rows[] = {0.0, -0.0, 1.0, -1.0, 10.0, 1e14, 123456789012345.0, 9007199254740991.0,
                           -9007199254740991.0, 9007199254740992.0, -9007199254740992.0, 1e21, 0.5, -2.5,
                           4503599627370495.5, std::nan(""), HUGE_VAL, -HUGE_VAL, 1e-300};
    for (const double number : rows) {
        VString expected;
        VReal::RealToJSONString(number, expected);
        EXPECT_EQ(Write(VJSONValue(number), 1), to_string(expected)) << number;
    }
}

// Doubles whose text is easy to get wrong: each side of the exponent form's
// thresholds, digit counts around 14, the ends of the range, subnormals,
// and random ones (any bit pattern, and short decimals at every scale).
std::vector<double> AwkwardReals()
{
    // The rows of nines test the carry: rounding to 14 digits can turn them into the next power of
    // ten, which changes the exponent and perhaps the layout.
    std::vector<double> rows = {0.0, -0.0, 0.1, -0.1, 0.5, 1.5, -2.5, 3.7, 0.37, 1.0 / 3.0, 2.0 / 3.0, -1.5e-7,
                                0.0001, 0.00001, 0.000123456789, 9.9999999999999e-5, 1e13 + 0.5, 99999999999999.5,
                                123456789012.345, 12345678901234.5, 1.2345678901234, 1.23456789012345,
                                1.234567890123456, 1.2345678901234567, 0.1 + 0.2, 1e14, 1e15, 1e16, 1e21, 1e22,
                                1e100, 1e-100, 1e300, 1e-300, 1e308, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN,
                                DBL_MIN * 1.5, DBL_TRUE_MIN, -DBL_TRUE_MIN, DBL_TRUE_MIN * 12345, DBL_EPSILON,
                                9007199254740991.0, 9007199254740992.0, 9007199254740993.0, 4503599627370495.5,
                                std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL, 5e-324, 2.2250738585072009e-308,
                                1.7976931348623157e308, 9.999999999999999e22, 0.99999999999999, 0.999999999999999,
                                0.9999999999999999, 9.99999999999995, 9.9999999999999, 9.999999999999949};
    // Powers of ten and their neighbours, where the layout changes.
    for (int e = -330; e <= 310; ++e) {
        // The loop goes past both ends of the range on purpose: 10^-330 comes out as 0 and 10^310
        // as infinity, so their neighbours include the smallest subnormal and the largest double.
        const double power = std::pow(10.0, e);
        for (const double x : {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL), 1.5 * power,
                               9.5 * power, 0.999999999999995 * power}) {
            rows.push_back(x);
            rows.push_back(-x);
        }
    }
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937_64 random(20261227);
    for (int i = 0; i < 20000; ++i) {
        // Any 64 bits form a double, so this can also yield NaN, infinities and subnormals.
        rows.push_back(std::bit_cast<double>(random()));
        // A decimal of 1 to 17 digits at a random scale.
        const int digits = 1 + static_cast<int>(random() % 17);
        // The largest bound, 10^17, still fits in 64 bits. Mantissas above 2^53 are rounded when
        // converted to double, which does no harm, as the expected text is made from the resulting
        // double.
        const uint64 mantissa = random() % static_cast<uint64>(std::pow(10.0, digits));
        // The scale runs from -330 to 309, so products can underflow to 0 or overflow to infinity,
        // and a mantissa of 0 at scale 309 gives NaN.
        const int scale = static_cast<int>(random() % 640) - 330;
        rows.push_back(static_cast<double>(mantissa) * std::pow(10.0, scale));
        // Divides by 10^0 to 10^6 for numbers of everyday size: with 9 digits the divisor is 100,
        // which leaves two decimals.
        rows.push_back(-static_cast<double>(mantissa) / std::pow(10.0, digits % 7));
        // Between two integers, small and large.
        rows.push_back(static_cast<double>(random() % 100000) + 0.25 * static_cast<double>(random() % 4));
    }
    return rows;
}

TEST(VJSONWriter, NumberTextIsTheRealsJSONFormForAwkwardAndRandomDoubles)
{
    // Counts the answers of the short path. It may decline a number, so without the count the test
    // would pass even if it declined them all.
    int shortPath = 0;
    for (const double number : AwkwardReals()) {
        VString expected;
        VReal::RealToJSONString(number, expected);
        const std::string expectedText = to_string(expected);
        char bits[32];
        // The hexadecimal form shows the double exactly in a failure message, where a rounded
        // decimal could stand for several neighbours.
        std::snprintf(bits, sizeof bits, "%a", number);
        // The short path, where it answers, and the writer's whole text. The
        // short path is for what is not written as an integer.
        const bool integer = std::fabs(number) <= 9007199254740991.0 && std::trunc(number) == number;
        UniChar units[json_number::kMaxUnits];
        // A length of 0 means that the short path gives no answer. Integers up to 2^53 - 1 are
        // never passed to it, while NaN and infinity are, because they fail the comparison that
        // marks an integer.
        if (const size_t length = integer ? 0 : json_number::RenderShortReal(number, units); length != 0) {
            ++shortPath;
            EXPECT_EQ(to_string(VString(units, static_cast<int32>(length))), expectedText) << bits;
        }
        // Runs for each number, whether or not the short path answered, so the writer's own choice
        // between its paths is covered too.
        EXPECT_EQ(Write(VJSONValue(number), 1), expectedText) << bits;
    }
    // The table reaches the short path, not only the general one.
    EXPECT_GT(shortPath, 1000);
}

TEST(VJSONWriter, NumbersInsideContainersKeepTheirText)
{
    // 123456789012.345 is cut to 14 digits and ends in .35. In the second row 1.0E14 is an integer
    // and is written out in full, while 99999999999999.5 isn't one, rounds up to the same number
    // and takes the exponent form.
    const char* rows[][2] = {
        {"[0.1,-1.5e-7,1e21,0.0001,123456789012.345]", "[0.1,-1.5E-07,1E+21,0.0001,123456789012.35]"},
        {"{\"a\":2.5E-300,\"b\":[1.0E14,99999999999999.5]}", "{\"a\":2.5E-300,\"b\":[100000000000000,1E+14]}"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Write(Parse(row[0]), 1), row[1]) << row[0];
}

TEST(VJSONWriter, NamesAreAlwaysEscaped)
{
    VJSONValue value(JSON_object);
    // The name and the value each hold a quote. Under 0x11 the value's quote is written bare and
    // the name's is still escaped.
    value.SetProperty(VString("a\"b"), VJSONValue(VString("c\"d")));
    EXPECT_EQ(Write(value, 0x11), "{\"a\\\"b\":\"c\"d\"}");
}

TEST(VJSONWriter, CyclesAndRepeats)
{
    StErrorContextInstaller errors(false, true);
    VJSONValue object(JSON_object);
    // The property refers to the same object and not to a copy, which closes the cycle.
    object.SetProperty("self", object);
    VError error = VE_OK;
    // Bit 0x2000 puts a placeholder where the object meets itself, and the call succeeds. Without
    // that bit the same object gives an error.
    EXPECT_EQ(Write(object, 0x2001, &error), "{\"self\":\"[circular]\"}");
    EXPECT_EQ(error, VE_OK);
    Write(object, 1, &error);
    EXPECT_EQ(error, VE_JSON_CIRCULAR);
    // Breaks the cycle after use; otherwise the object would go on holding a reference to itself.
    object.GetObject()->RemoveProperty("self");

    VJSONValue array(JSON_array);
    array.GetArray()->Push(array);
    Write(array, 0x2001, &error);
    EXPECT_EQ(error, VE_JSON_CIRCULAR);  // no "[circular]" form for arrays
    array.GetArray()->Clear();

    VJSONValue twice(JSON_array);
    VJSONValue inner(JSON_object);
    twice.GetArray()->Push(inner);
    twice.GetArray()->Push(inner);
    // The same object twice side by side is no cycle and is written out twice. Only bit 0x10000
    // makes the repeat an error.
    EXPECT_EQ(Write(twice, 1, &error), "[{},{}]");
    Write(twice, 0x10001, &error);
    EXPECT_EQ(error, VE_JSON_OBJECT_REPEATED);

    // Under Stringify's binary fallback flag the repeat goes to the binary
    // form, wrapped in Base64.
    VString out;
    EXPECT_EQ(twice.Stringify(out, 0x801), VE_OK);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the text and leaves the encoded rest open.
    EXPECT_EQ(to_string(out).rfind(R"({"__PRIVATE_BINARY_OBJECT":")", 0), 0u) << to_string(out);
    // The flag alone doesn't change the output: a value without repeats is still written as
    // ordinary JSON.
    EXPECT_EQ(Parse(R"({"a":1})").Stringify(out, 0x801), VE_OK);
    EXPECT_EQ(to_string(out), R"({"a":1})");
}

TEST(VJSONWriter, CutAfterAbout512Units)
{
    VJSONValue array(JSON_array);
    // Each item takes 12 units with its quotes, so the whole array would need 2400 + 199 commas +
    // 2 brackets = 2601 units, far past the cut.
    for (int i = 0; i < 200; ++i)
        array.GetArray()->Push(VJSONValue(VString("abcdefghij")));
    // One writer serves both calls, because the test also checks what it remembers after a cut.
    VJSONWriter writer(0x4001);
    VString out;
    ASSERT_EQ(writer.StringifyValue(array, out), VE_OK);
    const std::string text = to_string(out);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    // 44 whole items come to 1 + 44 × 12 + 43 = 572 units before the dots, so 512 is a threshold
    // and not an exact length.
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 43);  // 44 items
    // The array isn't closed after a cut, so the text is no longer valid JSON even though the call
    // reports success.
    EXPECT_EQ(text.find(']'), std::string::npos);
    ASSERT_EQ(writer.StringifyValue(array, out), VE_OK);
    // The text is plain ASCII, so the length in units is also the position in the converted
    // string.
    EXPECT_NE(to_string(out).substr(out.GetLength() - 3), "...");  // only once per writer
}

TEST(VJSONWriter, DeepNestingIsAnErrorNotAStackOverflow)
{
    StErrorContextInstaller errors(false, true);
    VJSONValue root(JSON_array);
    // Both values refer to one array, so what is pushed into the current one becomes part of the
    // root. Each turn then steps one level down, to 2001 nested arrays.
    VJSONValue current = root;
    for (int i = 0; i < 2000; ++i) {
        VJSONValue next(JSON_array);
        current.GetArray()->Push(next);
        current = next;
    }
    VError error = VE_OK;
    Write(root, 1, &error);
    // The depth is reported as an ordinary error, so the writer has to stop by itself before the
    // stack runs out.
    EXPECT_EQ(error, VE_INVALID_PARAMETER);
    // 200 levels must still be written, so a lower limit on the depth would break this check.
    VJSONValue shallow = Parse(std::string(200, '[').append(200, ']').c_str());
    Write(shallow, 1, &error);
    EXPECT_EQ(error, VE_OK);
}

}  // namespace
}  // namespace vemo
