// The flat array writer and reader.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArrayReader.h"
#include "toolbox/json/VJSONArrayWriter.h"

namespace vemo {
namespace {

// With keep true the writer holds on to its elements and can take more; with keep false it is
// empty after the call.
std::string Text(VJSONArrayWriter& writer, bool keep)
{
    VString out;
    writer.GetArray(out, keep);
    return to_string(out);
}

TEST(VJSONArrayWriter, CloseReopenAndReset)
{
    VJSONArrayWriter writer;
    EXPECT_EQ(Text(writer, true), "[]");
    writer.AddLong(1);
    writer.AddLong(2);
    EXPECT_EQ(Text(writer, true), "[1,2]");
    // The text was closed to give "[1,2]". Adding after that reopens it, so 3 joins the same array
    // instead of following the bracket.
    writer.AddLong(3);
    EXPECT_EQ(Text(writer, false), "[1,2,3]");
    EXPECT_EQ(Text(writer, true), "[]");
    writer.AddBool(true);
    EXPECT_EQ(Text(writer, false), "[true]");
    writer.Close();
    // A second Close adds no second bracket, and closing an empty writer still gives "[]".
    writer.Close();
    EXPECT_EQ(Text(writer, true), "[]");
}

TEST(VJSONArrayWriter, ElementForms)
{
    VJSONArrayWriter writer;
    writer.AddString(VString("a\"b"), 1);
    // A null pointer adds no element and no comma: "c" follows "a\"b" directly in the expected
    // text.
    writer.AddString(static_cast<const char*>(nullptr), 1);
    writer.AddString("c", 1);
    writer.AddReal(0.5);
    // Written as the bare word NaN, not as null, the text Stringify gives an infinity.
    writer.AddReal(std::numeric_limits<double>::quiet_NaN());
    const int longs[] = {4, -5};
    writer.AddLongs(longs, 2);
    // A null pointer with a count, or a valid pointer with count 0, adds nothing.
    writer.AddLongs(nullptr, 2);
    writer.AddLongs(longs, 0);
    const uint16 words[] = {65535};
    writer.AddWords(words, 1);
    // Any non-zero byte counts as true, here 7.
    const uint8 bools[] = {0, 7};
    writer.AddBools(bools, 2);
    writer.AddStrings({VString("x"), VString("y")}, 1);
    VJSONArrayWriter inner;
    inner.AddLong(9);
    writer.AddJSONArray(inner);
    // AddJSONArray put [9] into the outer array as one element and left the inner writer empty.
    EXPECT_EQ(Text(inner, true), "[]");
    EXPECT_EQ(Text(writer, true), R"(["a\"b","c",0.5,NaN,4,-5,65535,false,true,"x","y",[9]])");
}

// Text before the first bracket and after its match is skipped. An object inside the array is
// flattened into its names and values, while a nested array is left out whole: [1, [2, [3]], 4]
// gives 1 and 4. In "[1, [2]" the one closing bracket ends only the inner array, so the text
// fails.
TEST(VJSONArrayReader, ElementsAndErrors)
{
    const struct {
        const char* text;
        VError error;
        std::vector<std::string> elements;
    } rows[] = {
        {R"(prefix ["a", 1, true])", VE_OK, {"a", "1", "true"}},
        {R"(["a", {"k": "v", "n": 2}, 3])", VE_OK, {"a", "k", "v", "n", "2", "3"}},
        {R"([1, [2, [3]], 4] trailing)", VE_OK, {"1", "4"}},
        {"[]", VE_OK, {}},
        {"", VE_JSON_PARSE_FAILED, {}},
        {"no array here", VE_JSON_PARSE_FAILED, {}},
        {"[1, 2", VE_JSON_PARSE_FAILED, {}},
        {"[1, [2]", VE_JSON_PARSE_FAILED, {}},
    };
    for (const auto& row : rows) {
        VJSONArrayReader reader(VString(row.text));
        // Starts as an error no row expects, which proves that the call sets it on success too.
        VError error = VE_UNKNOWN_ERROR;
        EXPECT_EQ(reader.GetCountOfElements(&error), static_cast<int32>(row.elements.size())) << row.text;
        EXPECT_EQ(error, row.error) << row.text;
        // The old entry must vanish in each row: without appending, the vector is replaced, and a
        // failed read leaves it empty.
        std::vector<VString> texts{VString("old")};
        EXPECT_EQ(reader.ToArrayString(texts, false), row.error);
        std::vector<std::string> got;
        for (const VString& text : texts)
            got.push_back(to_string(text));
        EXPECT_EQ(got, row.elements) << row.text;
    }
}

TEST(VJSONArrayReader, Conversions)
{
    VJSONArrayReader reader(VString(R"(["12", 2.5, TRUE, "x"])"));
    // Has to hold before going on, since the arrays below have four slots and are passed without a
    // size.
    ASSERT_EQ(reader.GetCountOfElements(), 4);
    int32 longs[4] = {};
    EXPECT_EQ(reader.ToArrayLong(longs), VE_OK);
    EXPECT_EQ(longs[0], 12);
    double reals[4] = {};
    EXPECT_EQ(reader.ToArrayReal(reals), VE_OK);
    EXPECT_DOUBLE_EQ(reals[1], 2.5);
    // Filled with 9 so that a written 0 can be told from an untouched slot. TRUE is matched
    // despite its capitals and gives 1; "x" gives 0.
    uint8 bools[4] = {9, 9, 9, 9};
    EXPECT_EQ(reader.ToArrayBool(bools), VE_OK);
    EXPECT_EQ(bools[2], 1);
    EXPECT_EQ(bools[3], 0);
    int16 shorts[4] = {};
    EXPECT_EQ(reader.ToArrayShort(shorts), VE_OK);
    EXPECT_EQ(shorts[0], 12);
    std::vector<VString> texts{VString("kept")};
    EXPECT_EQ(reader.ToArrayString(texts, true), VE_OK);
    // One kept entry plus four appended ones.
    EXPECT_EQ(texts.size(), 5u);

    VJSONArrayReader broken(VString("{"));
    int32 untouched[1] = {7};
    EXPECT_EQ(broken.ToArrayLong(untouched), VE_JSON_PARSE_FAILED);
    // On failure the caller's buffer is not written, and an appending read keeps what the vector
    // held.
    EXPECT_EQ(untouched[0], 7);
    std::vector<VString> appended{VString("kept")};
    EXPECT_EQ(broken.ToArrayString(appended, true), VE_JSON_PARSE_FAILED);
    EXPECT_EQ(appended.size(), 1u);
}

}  // namespace
}  // namespace vemo

#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONSingleObjectWriter.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VReal.h"

namespace vemo {
namespace {

TEST(VJSONSingleObjectWriter, MembersCloseAndReopen)
{
    VJSONSingleObjectWriter writer;
    VString out;
    writer.GetObject(out);
    EXPECT_EQ(to_string(out), "{}");
    EXPECT_TRUE(writer.AddMember(VString("a"), VString("x\"y"), 1));
    // A member without a name is refused with false and leaves no trace in the text.
    EXPECT_FALSE(writer.AddMember(VString(), VString("skipped"), 1));
    writer.GetObject(out);
    // Asking twice adds no second closing brace, and the next AddMember reopens the object and
    // puts in the comma.
    writer.GetObject(out);
    EXPECT_EQ(to_string(out), R"({"a":"x\"y"})");
    EXPECT_TRUE(writer.AddMember(VString("b"), VReal(2.5), 1));
    writer.GetObject(out);
    EXPECT_EQ(to_string(out), R"({"a":"x\"y","b":2.5})");
}

// A name is escaped as the writers escape names, so the text stays JSON;
// a name without '"', '\' or control characters goes as it is.
TEST(VJSONSingleObjectWriter, NamesAreEscaped)
{
    // The expected texts are raw literals, so \n there is a backslash and an n, while in the names
    // it is a real line feed.
    const struct {
        const char16_t* name;
        const char* text;
    } rows[] = {
        {u"n\"ame", R"({"n\"ame":1})"},           {u"back\\slash", R"({"back\\slash":1})"},
        {u"tab\tline\n", R"({"tab\tline\n":1})"}, {u"bell\u0007del\u007F", R"({"bell\u0007del\u007F":1})"},
        {u"a/b&c'd <é>", R"({"a/b&c'd <é>":1})"},  // as it is
    };
    for (const auto& row : rows) {
        VJSONSingleObjectWriter writer;
        EXPECT_TRUE(writer.AddMember(VString(row.name), VReal(1), 0x401));
        VString out;
        writer.GetObject(out);
        EXPECT_EQ(to_string(out), row.text) << row.text;
        VJSONValue parsed;
        ASSERT_EQ(VJSONImporter::ParseString(out, parsed, 0x3), VE_OK) << row.text;
        // Parsing must give back the original name, which shows that the escaping loses nothing.
        EXPECT_TRUE(parsed.GetObject()->HasOwnProperty(VString(row.name))) << row.text;
    }
}

}  // namespace
}  // namespace vemo
