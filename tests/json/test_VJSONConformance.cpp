/*
 * Sends short JSON texts through one helper, Parse, and checks both the error code it returns and
 * the VJSONValue it fills. Parse fixes the option bits and confines the errors, so the tests
 * differ only in their text and in what they expect. Most of them loop over a table, where a new
 * case is one more row. Values are then read back as a type, a number, a boolean or text, and the
 * last test writes them out again with Stringify. The tests share no state and can run in any
 * order.
 */
#include "toolbox/json/VJSONImporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONValue.h"

// The parser under its strict options (0x2 | 0x1) against the conformance
// classes of RFC 8259: what it accepts and refuses, and the classes RFC 8259
// refuses that the parser accepts by design.

namespace vemo {
namespace {

using test::TextOf;

// The tests lean on both bits: the check for an undefined value after a refusal needs 0x1, and the
// refusals are those made under 0x2.
constexpr uint32 kStrict = 0x2 | 0x1;

// Parses UTF-8 text strictly; errors stay in a silent context.
VError Parse(const std::string& text, VJSONValue& value)
{
    // Must be a named local. It has to outlive the parse in the return statement, and a temporary
    // would be gone before that statement ran.
    StErrorContextInstaller quiet(false, true);
    // The length is passed along with the pointer, so a NUL byte inside the text reaches the
    // parser instead of ending it. The "1\0" row of AcceptedByDesign depends on this.
    return VJSONImporter::ParseString(VString(text.data(), text.size(), VTC_UTF_8), value, kStrict);
}

TEST(VJSONConformance, ParsesAnObjectOfEveryType)
{
    VJSONValue value;
    ASSERT_EQ(Parse(" \t\r\n{\"s\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\", \"n\":-12.5e1,"
                    "\"t\":true,\"f\":false,\"z\":null,\"o\":{\"in\":[1,\"x\",[]]},"
                    "\"a\":[],\"e\":{}}\n",
                    value),
              VE_OK);
    ASSERT_TRUE(value.IsObject());
    EXPECT_EQ(TextOf(value.GetProperty("s")), "a\"b\\c/d\b\f\n\r\t");
    EXPECT_TRUE(value.GetProperty("s").IsString());
    EXPECT_TRUE(value.GetProperty("n").IsNumber());
    // -12.5e1 is -12.5 times 10, and -125 is exact in a double, so plain equality will do.
    EXPECT_EQ(value.GetProperty("n").GetNumber(), -125.0);
    EXPECT_EQ(value.GetProperty("t").GetType(), JSON_true);
    EXPECT_EQ(value.GetProperty("f").GetType(), JSON_false);
    EXPECT_TRUE(value.GetProperty("t").IsBool());
    EXPECT_EQ(value.GetProperty("z").GetType(), JSON_null);
    EXPECT_EQ(value.GetProperty("o").GetProperty("in").GetType(), JSON_array);
    // An array's text is its elements' texts joined by commas. The third element, [], has empty
    // text, which leaves the comma after x at the end.
    EXPECT_EQ(TextOf(value.GetProperty("o").GetProperty("in")), "1,x,");
    EXPECT_EQ(value.GetProperty("a").GetType(), JSON_array);
    EXPECT_EQ(value.GetProperty("e").GetType(), JSON_object);
    // A missing name reads as undefined, which keeps it apart from "z", a name that is present
    // with the value null.
    EXPECT_EQ(value.GetProperty("missing").GetType(), JSON_undefined);
    EXPECT_EQ(value.GetProperty("S").GetType(), JSON_undefined);  // names are exact
    // Asking a string for a property gives undefined too, so chained lookups need no type check in
    // between.
    EXPECT_EQ(value.GetProperty("s").GetProperty("s").GetType(), JSON_undefined);
}

// Reads each value through all the conversions, whatever its own type is.
TEST(VJSONConformance, ScalarDocuments)
{
    struct Row {
        const char* text;
        JSONType type;
        double number;
        bool boolean;
        const char* asText;
    };
    // Number texts keep 14 significant digits and drop trailing zeros, so 9007199254740992 becomes
    // 9.007199254741E+15. 1e400 overflows to infinity, whose text is "null", and 1e-400 underflows
    // to 0. Strings convert by content for numbers ("0x1F" is 16 + 15 = 31) but by being non-empty
    // for booleans, so "false" is true. Arrays and objects give 0 and true, even {}.
    const Row rows[] = {
        {"0", JSON_number, 0, false, "0"},
        {"-0", JSON_number, -0.0, false, "0"},
        {"3.9", JSON_number, 3.9, true, "3.9"},
        {"1E2", JSON_number, 100, true, "100"},
        {"1e-2", JSON_number, 0.01, true, "0.01"},
        {"1e21", JSON_number, 1e21, true, "1E+21"},
        {"0.3333333333333333", JSON_number, 0.3333333333333333, true, "0.33333333333333"},
        {"9007199254740992", JSON_number, 9007199254740992.0, true, "9.007199254741E+15"},
        {"1e400", JSON_number, HUGE_VAL, true, "null"},
        {"-1e400", JSON_number, -HUGE_VAL, true, "null"},
        {"1e-400", JSON_number, 0, false, "0"},
        {"true", JSON_true, 1, true, "true"},
        {"false", JSON_false, 0, false, "false"},
        {"null", JSON_null, 0, false, ""},
        {"\"\"", JSON_string, 0, false, ""},
        {"\"12.5\"", JSON_string, 12.5, true, "12.5"},
        {"\"0x1F\"", JSON_string, 31, true, "0x1F"},
        {"\"false\"", JSON_string, 0, true, "false"},
        {"[true,2.5,null]", JSON_array, 0, true, "true,2.5,"},
        {"{}", JSON_object, 0, true, "[object Object]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        VJSONValue value;
        ASSERT_EQ(Parse(row.text, value), VE_OK);
        EXPECT_EQ(value.GetType(), row.type);
        // Compared exactly: 0.01 must parse to the same double the compiler makes. Since -0.0 ==
        // 0, the "-0" row does not tell the sign.
        EXPECT_EQ(value.GetNumber(), row.number);
        EXPECT_EQ(value.GetBool(), row.boolean);
        EXPECT_EQ(TextOf(value), row.asText);
    }
}

TEST(VJSONConformance, EscapesAndUTF8AreDecoded)
{
    VJSONValue value;
    ASSERT_EQ(Parse(R"("\u0041\u00e9\u20AC\ud83d\ude00 é€😀")", value), VE_OK);
    EXPECT_EQ(TextOf(value), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    ASSERT_EQ(Parse(R"("a\u0000b")", value), VE_OK);
    // The explicit length 3 is needed because a std::string made from the bare literal would stop
    // at the NUL.
    EXPECT_EQ(TextOf(value), std::string("a\0b", 3));
}

TEST(VJSONConformance, RepeatedNameKeepsTheLastValue)
{
    VJSONValue value;
    // "other" stands between the two, so the repeated name is found even when it is not adjacent.
    ASSERT_EQ(Parse(R"({"k":1,"other":true,"k":2})", value), VE_OK);
    EXPECT_EQ(value.GetProperty("k").GetNumber(), 2);
}

TEST(VJSONConformance, NestingIsLimitedTo512)
{
    VJSONValue value;
    const std::string deepest = std::string(512, '[') + std::string(512, ']');
    EXPECT_EQ(Parse(deepest, value), VE_OK);
    const std::string tooDeep = std::string(513, '[') + std::string(513, ']');
    // Only a failure is required here, not a particular error code.
    EXPECT_NE(Parse(tooDeep, value), VE_OK);
    // Objects count towards the same limit as arrays: 513 of them, the innermost holding 1, are
    // one level too many.
    std::string objects;
    for (int i = 0; i < 513; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(513, '}');
    EXPECT_NE(Parse(objects, value), VE_OK);
    // Far too deep fails without exhausting the stack.
    EXPECT_NE(Parse(std::string(1000000, '['), value), VE_OK);
}

// Texts RFC 8259 refuses that the strict parser refuses too: the output is
// left undefined (option 0x1).
TEST(VJSONConformance, MalformedTextIsRefusedAndLeavesUndefined)
{
    const std::string rows[] = {
        "",  // no value
        " \n",
        "{",  // containers left open
        "}",
        "[1,2",
        "[1,]",  // trailing commas
        "[1,,2]",
        "[,1]",
        "{\"a\":1,}",
        "{\"a\" 1}",  // missing colon
        "{\"a\":}",   // missing value
        "{a:1}",      // unquoted and single-quoted names, names that are no strings
        "{'a':1}",
        "{1:1}",
        "01",  // numbers: leading zeros, bare fraction or exponent, plus sign
        "-01",
        "1.",
        ".5",
        "+1",
        "1e",
        "1e+",
        "0x10",
        "NaN",  // words other than true, false and null
        "Infinity",
        "tru",
        "True",
        "nul",
        "nulls",
        "/*c*/1",          // comments
        "\"abc",           // unterminated string
        "\"\\u12\"",       // \u with fewer than four units before the end
        "\xEF\xBB\xBF{}",  // byte-order mark: U+FEFF is no white space
        "\xC2\xA0{}",      // no-break space is no JSON white space
    };
    for (const std::string& text : rows) {
        SCOPED_TRACE("text: " + text);
        // Starts as a number, so the undefined type checked below can only come from the failed
        // parse.
        VJSONValue value(1.0);
        EXPECT_EQ(Parse(text, value), VE_JSON_PARSE_FAILED);
        EXPECT_EQ(value.GetType(), JSON_undefined);
    }
}

// Texts RFC 8259 refuses that the parser accepts even under 0x2, and why.
TEST(VJSONConformance, AcceptedByDesign)
{
    const struct {
        std::string text;
        const char* value;  // JSONText of the result
        const char* reason;
    } rows[] = {
        {"1 2", "1", "text after the first complete value is ignored"},
        {"{} x", "{}", "text after the first complete value is ignored"},
        {"[1]]", "[1]", "text after the first complete value is ignored"},
        {"1 // c", "1", "text after the first complete value is ignored"},
        {std::string("1\0", 2), "1", "a NUL unit ends the bare word like white space"},
        {"\"\\x\"", "\"x\"", "a backslash before any other unit stands for that unit"},
        {"\"\\q\"", "\"q\"", "a backslash before any other unit stands for that unit"},
        {"\"\\u12G4\"", "\"\xC4\xA4\"", "\\u builds one unit from the hexadecimal digits among four"},
        {"\"\\ud800\"", nullptr, "a \\u escape appends exactly one UTF-16 unit: lone surrogates stay"},
        {"\"\\udc00\"", nullptr, "a \\u escape appends exactly one UTF-16 unit: lone surrogates stay"},
        {"\"\\ud800\\u0041\"", nullptr, "a \\u escape appends exactly one UTF-16 unit: lone surrogates stay"},
        {"\"a\tb\"", "\"a\tb\"", "string units are taken as they are up to the closing quote"},
        {"\"a\nb\"", "\"a\nb\"", "string units are taken as they are up to the closing quote"},
        {"-", "0", "the number form lets the integer part be empty after \"-\""},
        // The text reaches the parser as UTF-16: ill-formed UTF-8 became U+FFFD.
        {"\"\xC0\xAF\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "ill-formed UTF-8 is decoded to U+FFFD before parsing"},
        {"\"\xED\xA0\x80\"", nullptr, "ill-formed UTF-8 is decoded to U+FFFD before parsing"},
        {"\"\xF4\x90\x80\x80\"", nullptr, "ill-formed UTF-8 is decoded to U+FFFD before parsing"},
        {"\"\xE2\x82\"", "\"\xEF\xBF\xBD\"", "ill-formed UTF-8 is decoded to U+FFFD before parsing"},
        {"\"\x80\"", "\"\xEF\xBF\xBD\"", "ill-formed UTF-8 is decoded to U+FFFD before parsing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("text: ") + row.text + " (" + row.reason + ")");
        VJSONValue value;
        ASSERT_EQ(Parse(row.text, value), VE_OK);
        if (row.value != nullptr) {
            EXPECT_EQ(test::JSONText(value), row.value);
        }
        // Nothing read from UTF-8 holds an unpaired surrogate.
        if (row.text.find("\\u") == std::string::npos) {
            const VString text(value.GetInlineString());
            for (int32 i = 0; i < text.GetLength(); ++i)
                EXPECT_FALSE(text.GetCPointer()[i] >= 0xD800 && text.GetCPointer()[i] <= 0xDFFF);
        }
    }
}

// Numbers at their limits and the four white-space units.
TEST(VJSONConformance, LimitsAndWhiteSpace)
{
    // 2^53 - 1 is written in full, while the largest and smallest doubles are cut to 14 digits.
    // 1e309 is past the largest double and becomes infinity, written as null. The sign of -0 is
    // dropped.
    const struct {
        const char* text;
        const char* written;
    } rows[] = {
        {"1.7976931348623157e308", "1.7976931348623E+308"},
        {"-1.7976931348623157e308", "-1.7976931348623E+308"},
        {"5e-324", "4.9406564584125E-324"},
        {"1e309", "null"},
        {"9007199254740991", "9007199254740991"},
        {"-9007199254740991", "-9007199254740991"},
        {" \t\r\n[ \t\r\n1 \t\r\n, \t\r\n{ \t\r\n\"a\" \t\r\n: \t\r\n2 \t\r\n} \t\r\n] \t\r\n", "[1,{\"a\":2}]"},
        {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
        {"[\"\",{},[],0,-0,true,false,null]", "[\"\",{},[],0,0,true,false,null]"},
    };
    for (const auto& row : rows) {
        VJSONValue value;
        ASSERT_EQ(Parse(row.text, value), VE_OK) << row.text;
        VString out;
        ASSERT_EQ(value.Stringify(out, 0x1), VE_OK);
        EXPECT_EQ(to_string(out), row.written) << row.text;
    }
}

}  // namespace
}  // namespace vemo
