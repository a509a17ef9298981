/*
 * Parses literal JSON texts into a VJSONValue and checks both the status and the value that comes
 * out. Accepted texts are read back by type, number, boolean and text, with TextOf turning a value
 * into a std::string that can be compared. Refused texts must return something other than VE_OK
 * and leave the value undefined. The tests share no state, but several parse repeatedly into one
 * value, so a new parse also has to replace what the value held.
 */
#include "toolbox/json/VJSONValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/json/JSONTestText.h"

// The strict reader behind VJSONValue::ParseFromString.

namespace vemo {
namespace {

using test::TextOf;

TEST(VJSONParser, ParsesAnObjectOfEveryType)
{
    VJSONValue value;
    // White space of all four JSON kinds stands before the document and a newline after it. The
    // string holds the eight two-character escapes, "\/" among them, which decodes to a plain
    // slash. ASSERT ends the test here on failure, as the lookups below need the parsed object.
    ASSERT_EQ(value.ParseFromString(" \t\r\n{\"s\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\", \"n\":-12.5e1,"
                                    "\"t\":true,\"f\":false,\"z\":null,\"o\":{\"in\":[1,\"x\",[]]},"
                                    "\"a\":[],\"e\":{}}\n"),
              VE_OK);
    ASSERT_TRUE(value.IsObject());
    EXPECT_EQ(TextOf(value.GetProperty("s")), "a\"b\\c/d\b\f\n\r\t");
    EXPECT_TRUE(value.GetProperty("s").IsString());
    EXPECT_TRUE(value.GetProperty("n").IsNumber());
    // -12.5e1 is -12.5 times 10. Both numbers are exact in binary, so plain equality works.
    EXPECT_EQ(value.GetProperty("n").GetNumber(), -125.0);
    EXPECT_EQ(value.GetProperty("t").GetType(), JSON_true);
    EXPECT_EQ(value.GetProperty("f").GetType(), JSON_false);
    EXPECT_TRUE(value.GetProperty("t").IsBool());
    EXPECT_EQ(value.GetProperty("z").GetType(), JSON_null);
    EXPECT_EQ(value.GetProperty("o").GetProperty("in").GetType(), JSON_array);
    // An array's text is its elements' texts joined by commas. The inner empty array contributes
    // nothing, which leaves the comma at the end.
    EXPECT_EQ(TextOf(value.GetProperty("o").GetProperty("in")), "1,x,");
    EXPECT_EQ(value.GetProperty("a").GetType(), JSON_array);
    EXPECT_EQ(value.GetProperty("e").GetType(), JSON_object);
    EXPECT_EQ(value.GetProperty("missing").GetType(), JSON_undefined);
    EXPECT_EQ(value.GetProperty("S").GetType(), JSON_undefined);  // names are exact
    // Looking up a property on a string gives undefined rather than failing, so lookups can be
    // chained without a check at each step.
    EXPECT_EQ(value.GetProperty("s").GetProperty("s").GetType(), JSON_undefined);
}

TEST(VJSONParser, ScalarDocuments)
{
    struct Row {
        const char* text;
        JSONType type;
        double number;
        bool boolean;
        const char* asText;
    };
    // Number text keeps 14 significant digits and drops trailing zeros: 9007199254740992 rounds to
    // 9.0071992547410E+15 and prints as 9.007199254741E+15. An exponent too large is no parse
    // error but gives infinity, whose text is "null"; one too small gives 0. Strings are true when
    // they have any characters, so "false" reads as true.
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
        ASSERT_EQ(value.ParseFromString(row.text), VE_OK);
        EXPECT_EQ(value.GetType(), row.type);
        // Equality treats -0.0 and 0 as the same number, so the "-0" row does not check the sign.
        EXPECT_EQ(value.GetNumber(), row.number);
        EXPECT_EQ(value.GetBool(), row.boolean);
        EXPECT_EQ(TextOf(value), row.asText);
    }
}

TEST(VJSONParser, EscapesAndUTF8AreDecoded)
{
    VJSONValue value;
    // The raw literal hands the backslashes to the parser untouched. The pair d83d, de00 joins to
    // 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, whose UTF-8 form is F0 9F 98 80. The same
    // characters follow unescaped and must yield the same bytes.
    ASSERT_EQ(value.ParseFromString(R"("\u0041\u00e9\u20AC\ud83d\ude00 é€😀")"), VE_OK);
    EXPECT_EQ(TextOf(value), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    ASSERT_EQ(value.ParseFromString(R"("a\u0000b")"), VE_OK);
    // The length is given because a std::string built from the bare literal would stop at the zero
    // character.
    EXPECT_EQ(TextOf(value), std::string("a\0b", 3));
}

TEST(VJSONParser, RepeatedNameKeepsTheLastValue)
{
    VJSONValue value;
    ASSERT_EQ(value.ParseFromString(R"({"k":1,"other":true,"k":2})"), VE_OK);
    EXPECT_EQ(value.GetProperty("k").GetNumber(), 2);
}

TEST(VJSONParser, NestingIsLimitedTo512)
{
    VJSONValue value;
    // The outermost bracket counts as level one, so 512 pairs are the deepest text accepted.
    const std::string deepest = std::string(512, '[') + std::string(512, ']');
    EXPECT_EQ(value.ParseFromString(deepest), VE_OK);
    const std::string tooDeep = std::string(513, '[') + std::string(513, ']');
    EXPECT_NE(value.ParseFromString(tooDeep), VE_OK);
    // Objects count towards the limit just as arrays do: 513 of them around a single number are
    // refused.
    std::string objects;
    for (int i = 0; i < 513; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(513, '}');
    EXPECT_NE(value.ParseFromString(objects), VE_OK);
    // Far too deep fails without exhausting the stack.
    EXPECT_NE(value.ParseFromString(std::string(1000000, '[')), VE_OK);
}

TEST(VJSONParser, MalformedTextIsRefusedAndLeavesUndefined)
{
    const std::string rows[] = {
        "",
        " \n",
        "{",
        "}",
        "[1,]",
        "[1,,2]",
        "[,1]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{\"a\":}",
        "{a:1}",
        "{'a':1}",
        "{1:1}",
        "01",
        "-01",
        "1.",
        ".5",
        "+1",
        "-",
        "1e",
        "1e+",
        "0x10",
        "NaN",
        "Infinity",
        "tru",
        "True",
        "nul",
        "nulls",
        "1 2",
        "{} x",
        "[1]]",
        "/*c*/1",
        "1 // c",
        std::string("1\0", 2),
        "\"abc",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\u12G4\"",
        "\"a\tb\"",
        "\"a\nb\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800\\u0041\"",
        "\"\\ud800x\"",
        "\"\xC0\xAF\"",          // overlong
        "\"\xED\xA0\x80\"",      // encoded surrogate
        "\"\xF4\x90\x80\x80\"",  // above U+10FFFF
        "\"\xE2\x82\"",          // cut short
        "\"\x80\"",              // stray continuation byte
        "\xEF\xBB\xBF{}",        // byte-order mark
        "\xC2\xA0{}",            // no-break space is no JSON white space
    };
    for (const std::string& text : rows) {
        SCOPED_TRACE("text: " + text);
        VJSONValue value;
        // The value is filled first, so that finding it undefined afterwards proves the failed
        // parse cleared it and did not leave the old object or a half-built one.
        ASSERT_EQ(value.ParseFromString("{\"previous\":1}"), VE_OK);
        EXPECT_NE(value.ParseFromString(text), VE_OK);
        EXPECT_EQ(value.GetType(), JSON_undefined);
    }
}

}  // namespace
}  // namespace vemo
