/*
 * Drives the JSON parser over literal texts and checks the returned error, the value left behind
 * and the errors pushed on the way. Many cases go through the static ParseString with a bit mask
 * of options, while the path map and the conversion to a bag need an importer object built over
 * its text. Failing texts are parsed under a locally installed error context, from which codes and
 * parameters are read back. The number tests take VString::GetReal as their reference, so they
 * demand agreement with that reader rather than fixed values.
 */
#include "toolbox/json/VJSONImporter.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/values/VBagArray.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {
namespace {

using test::JSONText;
using test::PropertyNames;
using test::TextOf;

// The codes pushed while parsing, in order, and the value.
struct Outcome {
    VError result;
    std::vector<VError> codes;
    VJSONValue value;
};

// Installs an error context for this one parse, so that codes from earlier rows cannot mix in.
// Index 0 is the first error pushed, which keeps the codes in push order, and they are copied out
// before the installer leaves scope.
Outcome ParseWith(const VString& text, uint32 options)
{
    StErrorContextInstaller errors(true, true);
    Outcome outcome;
    outcome.result = VJSONImporter::ParseString(text, outcome.value, options);
    const VErrorContext* context = errors.GetContext();
    for (size_t i = 0; i < context->GetErrorCount(); ++i)
        outcome.codes.push_back(context->GetErrorAt(i)->GetError());
    return outcome;
}

TEST(VJSONImporter, LenientAndStrict)
{
    // With options 0 bare words become strings, so {a:hello} gives the string "hello" under "a",
    // and text after the closing brace is ignored. Bit 0x2 refuses bare words, as {a:1} and [.5]
    // show. A failure can leave a partial value: [1,] fails yet keeps [1], whereas [1,2 with bit
    // 0x1 leaves undefined.
    const struct {
        const char* text;
        uint32 options;
        VError result;
        const char* value;  // JSONText of the output
    } rows[] = {
        {R"({"a":1,"b":[true,null,"x"],"c":{}})", 0, VE_OK, R"({"a":1,"b":[true,null,"x"],"c":{}})"},
        {"{} trailing text", 0, VE_OK, "{}"},
        {"{a:hello}", 0, VE_OK, R"({"a":"hello"})"},
        {"[True]", 0, VE_OK, R"(["True"])"},
        {"{a:1}", 0x2, VE_JSON_PARSE_FAILED, "{}"},
        {"[1,]", 0, VE_JSON_PARSE_FAILED, "[1]"},
        {R"({"a":1,})", 0, VE_JSON_PARSE_FAILED, R"({"a":1})"},
        {"[]", 0x2, VE_OK, "[]"},
        {"{}", 0x2, VE_OK, "{}"},
        {"[01]", 0, VE_JSON_PARSE_FAILED, "[]"},
        {"[1.]", 0, VE_JSON_PARSE_FAILED, "[]"},
        {"[1e]", 0x2, VE_JSON_PARSE_FAILED, "[]"},
        {"[-x]", 0, VE_JSON_PARSE_FAILED, "[]"},
        {"[.5]", 0, VE_OK, R"([".5"])"},
        {"[.5]", 0x2, VE_JSON_PARSE_FAILED, "[]"},
        {"[-]", 0x2, VE_OK, "[0]"},  // a lone "-" has the number form
        {"[1,2", 0x1, VE_JSON_PARSE_FAILED, "undefined"},
        {"\"open", 0, VE_OK, "\"open\""},
        {"\"open", 0x2, VE_JSON_PARSE_FAILED, "undefined"},
        {"", 0, VE_JSON_PARSE_FAILED, "undefined"},
        {" \n ", 0, VE_JSON_PARSE_FAILED, "undefined"},
        {R"({"k":1,"k":2})", 0x2, VE_OK, R"({"k":2})"},
        {"-12.5e1", 0x2, VE_OK, "-125"},
    };
    for (const auto& row : rows) {
        const Outcome outcome = ParseWith(row.text, row.options);
        EXPECT_EQ(outcome.result, row.result) << row.text;
        // The value is compared on failing rows too, because callers can see what a failed parse
        // leaves behind.
        EXPECT_EQ(JSONText(outcome.value), row.value) << row.text;
    }
}

TEST(VJSONImporter, ErrorsAndTheirParameters)
{
    // The specific code comes first and VE_JSON_PARSE_FAILED closes the list. With 0x2 alone {a:1}
    // pushes two codes, with 0x6 it pushes none, and bit 0x4 does not silence the extra comma of
    // [1,].
    const struct {
        const char* text;
        uint32 options;
        std::vector<VError> codes;
    } rows[] = {
        {"", 0, {VE_JSON_UNEXPECTED_END, VE_JSON_PARSE_FAILED}},
        {"[1,]", 0, {VE_JSON_EXTRA_COMMA, VE_JSON_PARSE_FAILED}},
        {"{a:1}", 0x2, {VE_JSON_INVALID_TOKEN, VE_JSON_PARSE_FAILED}},
        {"{a:1}", 0x6, {}},  // invalid tokens unreported
        {"[1,]", 0x4, {VE_JSON_EXTRA_COMMA, VE_JSON_PARSE_FAILED}},
        {"\"open", 0x2, {VE_JSON_UNTERMINATED_STRING, VE_JSON_PARSE_FAILED}},
        {"[01]", 0, {VE_JSON_INVALID_TOKEN, VE_JSON_PARSE_FAILED}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ParseWith(row.text, row.options).codes, row.codes) << row.text;

    // ParseWith hands back only codes, so this parse runs under its own installer to reach the
    // parameters. Error 0 tells what was found, here nothing, and which tokens could have started
    // a value; error 1, the general failure, carries the line.
    StErrorContextInstaller errors(true, true);
    VJSONValue value;
    EXPECT_EQ(VJSONImporter::ParseString("", value, 0), VE_JSON_PARSE_FAILED);
    const VErrorContext* context = errors.GetContext();
    ASSERT_EQ(context->GetErrorCount(), 2u);
    VJSONObject* end = context->GetErrorAt(0)->GetParameters();
    EXPECT_EQ(TextOf(end->GetProperty("found")), "");
    EXPECT_EQ(TextOf(end->GetProperty("expected")), "\" 0-9 null true false { [");
    EXPECT_EQ(TextOf(context->GetErrorAt(1)->GetParameters()->GetProperty("line")), "1");

    // Lines count LF, CR and CR LF once each; the position counts from the
    // unit after the last break of the more frequent kind (after the CR of a
    // CR LF pair, so the LF counts).
    const struct {
        const char* text;
        const char* line;
        const char* position;
    } places[] = {
        {"{\n\"a\":1,\n  x}", "3", "3"},
        {"{\r\n\"a\":1,\r\n  x}", "3", "4"},
        {"[1,\r2,\r  ]", "3", "3"},
        // Line ends inside strings count too.
        {"{\"a\":\"x\ny\",\n  x}", "3", "3"},
        {"{\"a\":\"x\r\ny\",\r\n  x}", "3", "4"},
    };
    for (const auto& place : places) {
        StErrorContextInstaller inner(true, true);
        VJSONImporter::ParseString(place.text, value, 0x2);
        const VErrorContext* errorsHere = inner.GetContext();
        ASSERT_GE(errorsHere->GetErrorCount(), 1u) << place.text;
        // The general failure is pushed last and holds the place, so GetLast finds it however many
        // errors came before.
        VJSONObject* failure = errorsHere->GetLast()->GetParameters();
        EXPECT_EQ(TextOf(failure->GetProperty("line")), place.line) << place.text;
        EXPECT_EQ(TextOf(failure->GetProperty("position")), place.position) << place.text;
    }
}

// Short integers are read on a fast path; they must give exactly what the
// general number reader gives, the sign of zero included.
TEST(VJSONImporter, IntegersReadAsTheNumberReaderDoes)
{
    // The integers grow from one digit through 15 and 16 digits to 2^53 + 1, which a double cannot
    // hold exactly, and to a 20-digit value beyond the signed 64-bit range. The last three texts
    // have a fraction or an exponent.
    for (const char* text : {"0", "-0", "7", "-42", "123456789012345", "-999999999999999", "1234567890123456",
                             "9007199254740993", "12345678901234567890", "1.5", "-0.0", "1e3"}) {
        VJSONValue value;
        ASSERT_EQ(VJSONImporter::ParseString(VString(text), value, 0x3), VE_OK) << text;
        const double expected = VString(text).GetReal();
        EXPECT_EQ(value.GetNumber(), expected) << text;
        // Doubles compare 0 and -0 as equal, so the check above cannot see a lost sign.
        EXPECT_EQ(std::signbit(value.GetNumber()), std::signbit(expected)) << text;
    }
}

// Decimals and exponents of few digits are read on a fast path too; every
// form must give the general reader's value to the last bit.
TEST(VJSONImporter, RealsReadAsTheNumberReaderDoes)
{
    // Among these are the largest finite double, the smallest subnormal, 1e22 as the last power of
    // ten a double holds exactly with 1e23 beside it, and exponents that overflow. The final text
    // contains the UTF-8 bytes of the minus sign U+2212; its literal is split because the 3 would
    // otherwise be read as one more digit of the hex escape.
    std::vector<std::string> rows = {"0.37", "-0.37", "0.1", "0.2", "0.3", "1.7976931348623157e308", "5e-324",
                                     "2.2250738585072014e-308", "123456789012345.6", "0.000000000000001",
                                     "1e22", "1e23", "1e-22", "1e-23", "9.999999999999999e22", "1E5", "1e+5",
                                     "1e-5", "-0e0", "0.0e-400", "1e400", "-1e400", "1e0005", "-", "-.5", "-1.5e-7",
                                     "123456789012345e-22", "1234567890123456e-22", "0.100000000000000005551",
                                     "4503599627370497.5", "1e\xE2\x88\x92" "3"};
    // Generated texts: the shapes the fast path takes and their neighbours.
    for (int i = 0; i < 3000; ++i) {
        // std::to_string writes six decimals, so i = 1 gives 0.370000 here and -1234.567800 on the
        // next line.
        rows.push_back(std::to_string(i * 0.37));
        rows.push_back(std::to_string(-i * 1234.5678));
        // The exponent runs from -23 to 23: i = 50 gives 50 % 47 - 23 = -20, hence 50e-20.
        rows.push_back(std::to_string(i) + "e" + std::to_string(i % 47 - 23));
        // Puts up to three digits before the point and a growing number after it: i = 2 gives
        // 15838 % 1000 = 838 and 209458, hence 838.209458.
        rows.push_back(std::to_string(i * 7919 % 1000) + "." + std::to_string(i * 104729ull % 100000000000000ull));
    }
    for (const std::string& text : rows) {
        VJSONValue value;
        ASSERT_EQ(VJSONImporter::ParseString(VString(text.c_str()), value, 0x3), VE_OK) << text;
        ASSERT_TRUE(value.IsNumber()) << text;
        const double expected = VString(text.c_str()).GetReal();
        const double read = value.GetNumber();
        // A NaN is unequal even to itself, so a pair of NaNs has to be accepted explicitly.
        EXPECT_TRUE(read == expected || (std::isnan(read) && std::isnan(expected))) << text;
        EXPECT_EQ(std::signbit(read), std::signbit(expected)) << text;
    }
}

// Names are shared between the objects that repeat them, through a small
// table that many names share by hash: every object keeps its own names.
TEST(VJSONImporter, RepeatedAndCollidingNames)
{
    // Holds a list of 403 members: k0 to k399 with their own numbers as values, then a 40-letter
    // name, "ab" spelled with an escape, and the empty name. The values all differ, so a mix-up
    // between names shows as a wrong number.
    std::string member;
    for (int i = 0; i < 400; ++i)
        member += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    // Long names, names with escapes (the same text as a plain one), empty names.
    member += ",\"" + std::string(40, 'n') + "\":-1,\"a\\u0062\":-2,\"\":-3";
    std::string text = "[";
    // Each of the three elements holds the list and, under "nested", the same list again, so the
    // names come up six times in one parse.
    for (int copy = 0; copy < 3; ++copy)
        text += (copy > 0 ? ",{" : "{") + member + ",\"nested\":{" + member + "}}";
    text += "]";
    VJSONValue value;
    ASSERT_EQ(VJSONImporter::ParseString(VString(text.c_str()), value, 0x3), VE_OK);
    ASSERT_TRUE(value.IsArray());
    for (size_t copy = 0; copy < 3; ++copy) {
        const VJSONValue element = value.GetArray()->GetAt(copy);
        for (const VJSONValue& object : {element, element.GetProperty("nested")}) {
            ASSERT_TRUE(object.IsObject());
            // The loop visits the element and its nested object, and pointer identity tells them
            // apart. The element has one name more, "nested" itself, hence 404 against 403.
            const bool outer = object.GetObject() == element.GetObject();
            EXPECT_EQ(object.GetObject()->GetOwnPropertyCount(), outer ? 404u : 403u);
            for (int i = 0; i < 400; ++i) {
                const std::string name = "k" + std::to_string(i);
                EXPECT_EQ(object.GetProperty(VString(name.c_str())).GetNumber(), i) << name;
            }
            EXPECT_EQ(object.GetProperty(VString(std::string(40, 'n').c_str())).GetNumber(), -1);
            EXPECT_EQ(object.GetProperty(VString("ab")).GetNumber(), -2);
            EXPECT_EQ(object.GetProperty(VString("")).GetNumber(), -3);
        }
    }
}

// A string's text where escapes, NUL units and line ends fall at every place
// of a run, and its lines counted alike.
TEST(VJSONImporter, StringsWithEscapesAtEveryPlace)
{
    // Besides the known escapes there is an unknown one, which yields its own letter, raw line
    // ends, which options 0x3 still accept inside a string, and a character of two UTF-8 bytes.
    const struct {
        const char* piece;  // JSON text within the quotes
        const char16_t* units;  // what it stands for
    } pieces[] = {{"\\n", u"\n"}, {"\\\"", u"\""}, {"\\u20AC", u"\u20AC"}, {"\\q", u"q"}, {"\n", u"\n"},
                  {"\r\n", u"\r\n"}, {"\xC3\xA9", u"\u00E9"}};
    for (const auto& piece : pieces) {
        // Zero to five units before the piece and zero to two after it give 18 texts per piece,
        // with the piece at the start, in the middle and at the end of the string.
        for (size_t before = 0; before < 6; ++before) {
            for (size_t after = 0; after < 3; ++after) {
                const std::string text = "[\"" + std::string(before, 'x') + piece.piece + std::string(after, 'y') +
                                         "\",1]";
                VJSONValue value;
                ASSERT_EQ(VJSONImporter::ParseString(VString(text.c_str()), value, 0x3), VE_OK) << text;
                const std::u16string expected = std::u16string(before, u'x') + piece.units +
                                                std::u16string(after, u'y');
                const VString read(value.GetArray()->GetAt(0).GetInlineString());
                EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(read.GetCPointer()),
                                         static_cast<size_t>(read.GetLength())),
                          expected)
                    << text;
                // The number behind the string comes out right only if parsing resumed just after
                // the closing quote.
                EXPECT_EQ(value.GetArray()->GetAt(1).GetNumber(), 1) << text;
            }
        }
    }
    // A NUL unit inside a string is dropped.
    const UniChar withNul[] = {u'"', u'a', 0, u'b', u'"'};
    VJSONValue value;
    // The length 5 goes with the array because it has no terminator, and reading up to a NUL would
    // stop after the a.
    ASSERT_EQ(VJSONImporter::ParseString(VString(withNul, 5), value, 0x3), VE_OK);
    EXPECT_EQ(to_string(VString(value.GetInlineString())), "ab");
}

TEST(VJSONImporter, Escapes)
{
    VJSONValue value;
    ASSERT_EQ(VJSONImporter::ParseString(R"("\uD83D\uDE00|\u00G1|\q|\/|\n")", value, 0x2), VE_OK);
    const VString text(value.GetInlineString());
    ASSERT_EQ(text.GetLength(), 10);
    EXPECT_EQ(text.GetCPointer()[0], 0xD83D);
    EXPECT_EQ(text.GetCPointer()[1], 0xDE00);
    EXPECT_EQ(text.GetCPointer()[3], 0x0001);
    // The surrogate pair becomes one character of four UTF-8 bytes, so the text from byte 4 begins
    // at the first bar.
    EXPECT_EQ(to_string(text).substr(4), "|\x01|q|/|\n");
    // A lone surrogate stays as written.
    ASSERT_EQ(VJSONImporter::ParseString(R"("\uD800")", value, 0x2), VE_OK);
    // The unit is compared directly, since a lone surrogate has no valid UTF-8 form.
    EXPECT_EQ(VString(value.GetInlineString()).GetCPointer()[0], 0xD800);
}

TEST(VJSONImporter, Dates)
{
    // Bit 0x40 takes a date between !! marks and 0x80 a bare one, while 0x240 turns down the
    // one-digit month of 2024-1-31. A text not taken as a date stays a string and the parse still
    // succeeds, as 2024-01-3x shows.
    const struct {
        const char* text;
        uint32 options;
        JSONType type;
    } rows[] = {
        {"\"!!2024-01-31!!\"", 0x40, JSON_date},  {"\"!!2024-1-31!!\"", 0x240, JSON_string},
        {"\"!!2024-01-31!!\"", 0x240, JSON_date}, {"\"2024-01-31\"", 0x80, JSON_date},
        {"\"2024-01-31\"", 0, JSON_string},       {"\"2024-01-3x\"", 0x80, JSON_string},
    };
    for (const auto& row : rows) {
        VJSONValue value;
        ASSERT_EQ(VJSONImporter::ParseString(row.text, value, row.options), VE_OK) << row.text;
        EXPECT_EQ(value.GetType(), row.type) << row.text << " " << row.options;
    }
    VJSONValue value;
    ASSERT_EQ(value.ParseFromString(VString("[\"2024-01-31\"]"), true, false), VE_OK);
    // JSONText writes strings in quotes, so the unquoted output shows that the element became a
    // date.
    EXPECT_EQ(JSONText(value), "[2024-01-31]");
}

TEST(VJSONImporter, PathLineMap)
{
    // The map is read from the importer after Parse, so this test needs an instance instead of the
    // static ParseString.
    VJSONImporter importer("{\"a\": {\"b\": [1, {\"c\": 2}]}}", 0x8);
    VJSONValue value;
    ASSERT_EQ(importer.Parse(value), VE_OK);
    ASSERT_NE(importer.GetPathsLines(), nullptr);
    // Keys are whole paths stored as single names, which is why "a.b[0]" is fetched below with
    // plain GetProperty. Parents come before their children, and an entry named "}" ends the list.
    EXPECT_EQ(PropertyNames(*importer.GetPathsLines()), "a,a.b,a.b[0],a.b[1],a.b[1].c,}");
    const VJSONValue a = importer.GetPathsLines()->GetProperty("a");
    EXPECT_EQ(a.GetProperty("line").GetNumber(), 1);
    EXPECT_EQ(a.GetProperty("offset").GetNumber(), 1);  // the opening quote
    // Offsets count from 0: the opening brace is 0 and the digit 1 in the array is 13. A member is
    // placed at its name, an array element at its value.
    EXPECT_EQ(importer.GetPathsLines()->GetProperty("a.b[0]").GetProperty("offset").GetNumber(), 13);
}

TEST(VJSONImporter, ObjectToBag)
{
    VRefPtr<VValueBag> bag(new VValueBag());
    // Unlike ParseString with the same options, this conversion accepts the comma before the
    // closing brace.
    VJSONImporter importer(R"({"a":{"x":1},"b":[1,"s",{"y":2.5}],"c":null,d:bare,"t":"2024-01-31",})", 0);
    ASSERT_EQ(importer.JSONObjectToBag(*bag), VE_OK);
    // A nested object becomes a bag array of one bag carrying the ____objectunic marker, which
    // sets it apart from an array holding one object. GetNth counts from 1.
    const VBagArray* a = bag->GetElements("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetCount(), 1);
    bool marker = false;
    EXPECT_TRUE(a->GetNth(1)->GetBool("____objectunic", marker) && marker);
    int64 x = 0;
    EXPECT_TRUE(a->GetNth(1)->GetLong8("x", x));
    EXPECT_EQ(x, 1);
    // An array becomes one bag per element. Scalars are stored under ____FakeArrayElement, while
    // an object element puts its members straight into its bag and gets no marker.
    const VBagArray* b = bag->GetElements("b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetCount(), 3);
    EXPECT_TRUE(b->GetNth(1)->GetLong8("____FakeArrayElement", x));
    VString s;
    EXPECT_TRUE(b->GetNth(2)->GetString("____FakeArrayElement", s));
    EXPECT_EQ(to_string(s), "s");
    double y = 0;
    EXPECT_TRUE(b->GetNth(3)->GetReal("y", y));
    EXPECT_EQ(y, 2.5);
    EXPECT_FALSE(b->GetNth(3)->AttributeExists("____objectunic"));
    // A null member still leaves an attribute, so its name is not lost.
    EXPECT_TRUE(bag->AttributeExists("c"));
    EXPECT_TRUE(bag->GetString("d", s));
    EXPECT_EQ(to_string(s), "0");  // a bare word without "." reads as a 64-bit integer
    VTime t;
    EXPECT_TRUE(bag->GetAttribute("t", t));
    EXPECT_FALSE(t.IsNull());

    StErrorContextInstaller errors(false, true);
    VRefPtr<VValueBag> other(new VValueBag());
    VJSONImporter notAnObject("[1]", 0);
    EXPECT_EQ(notAnObject.JSONObjectToBag(*other), VE_JSON_PARSE_FAILED);
    VJSONImporter noColon("{\"a\" 1}", 0);
    EXPECT_EQ(noColon.JSONObjectToBag(*other), VE_JSON_PARSE_FAILED);
    // Both failed conversions were given this bag, so the one check covers the two of them.
    EXPECT_TRUE(other->IsEmpty());
}

TEST(VJSONImporter, NestingIsLimited)
{
    VJSONValue value;
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(VJSONImporter::ParseString(VString(std::string(512, '[').append(512, ']').c_str()), value, 0x2), VE_OK);
    EXPECT_EQ(VJSONImporter::ParseString(VString(std::string(513, '[').c_str()), value, 0x3), VE_JSON_PARSE_FAILED);
    EXPECT_EQ(VJSONImporter::ParseString(VString(std::string(1000000, '[').c_str()), value, 0x1), VE_JSON_PARSE_FAILED);
    // After the first parse value held the 512-level array. Undefined here shows that a failed
    // parse with bit 0x1 does not leave an earlier value standing.
    EXPECT_TRUE(value.IsUndefined());
}

}  // namespace
}  // namespace vemo
