/*
 * Reads, writes and stamps values deep inside a JSON tree by textual paths such as a.b[2].c.
 * ExtractPath splits a path into parts, with a bracketed index and a dotted number giving the same
 * part. The tests then check how the getters, setters and stamp calls treat those parts, above all
 * what happens for missing names, scalars in the way and indexes outside an array. Path errors are
 * read from the error context installed at the start of a test.
 */
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "toolbox/json/VJSONStamp.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {
namespace {

using test::JSONText;

// Checks the parse without stopping the test, since a function that returns a value cannot use
// ASSERT.
VJSONValue Parse(const char* text)
{
    VJSONValue value;
    EXPECT_EQ(VJSONImporter::ParseString(VString(text), value, 0x3), VE_OK) << text;
    return value;
}

// The bar keeps part boundaries visible, also for spaces and empty parts: "a" followed by an empty
// part gives "a|". An empty first part adds nothing, so it looks the same as no parts at all.
std::string Joined(const std::vector<VString>& parts)
{
    std::string text;
    for (const VString& part : parts)
        text += (text.empty() ? "" : "|") + to_string(part);
    return text;
}

TEST(VJSONObjectPaths, ExtractPath)
{
    StErrorContextInstaller errors(false, true);
    // Brackets open a new part just as a dot does, and blanks around a part are trimmed. On
    // failure the parts gathered so far stay in the output: "a[2" reports the unclosed index and
    // still leaves a and 2.
    const struct {
        const char* path;
        VError error;
        const char* parts;
    } rows[] = {
        {"a.b[2].c", VE_OK, "a|b|2|c"},
        {"a.b.2.c", VE_OK, "a|b|2|c"},
        {"a[1][2]", VE_OK, "a|1|2"},
        {" a . b ", VE_OK, "a|b"},
        {"a[ 1 ]", VE_OK, "a|1 "},  // trimmed before the "]" goes
        {"a[ ]", VE_JSON_PATH_EMPTY_PART, "a|"},
        {"a]", VE_OK, "a]"},
        {"a..b", VE_JSON_PATH_EMPTY_PART, "a|"},
        {"", VE_JSON_PATH_EMPTY_PART, ""},
        {"[2]", VE_JSON_PATH_EMPTY_PART, ""},
        {"a[]", VE_JSON_PATH_EMPTY_PART, "a|"},
        {"a[2", VE_JSON_PATH_UNCLOSED_INDEX, "a|2"},
    };
    for (const auto& row : rows) {
        std::vector<VString> parts;
        EXPECT_EQ(VJSONObject::ExtractPath(row.path, parts), row.error) << row.path;
        EXPECT_EQ(Joined(parts), row.parts) << row.path;
    }
    // Only digits count as a number, so a sign or a point fails, but the empty text passes. A
    // caller that needs a digit must test for emptiness itself.
    EXPECT_TRUE(isvalidnumber(""));
    EXPECT_TRUE(isvalidnumber("042"));
    EXPECT_FALSE(isvalidnumber("-1"));
    EXPECT_FALSE(isvalidnumber("1.5"));
}

TEST(VJSONObjectPaths, Get)
{
    const VJSONValue root = Parse(R"({"a":{"b":[10,{"c":"x"},30]},"list":[1,2,3],"s":"text"})");
    const VJSONObject* object = root.GetObject();
    // "length" works on arrays, in either case, and not on strings. A missing step on the way
    // gives undefined instead of an error.
    const struct {
        const char* path;
        const char* value;
    } rows[] = {
        {"a.b[1].c", "\"x\""},
        {"a.b.1.c", "\"x\""},
        {"list.length", "3"},
        {"list.LENGTH", "3"},
        {"list.x", "1"},  // "x" reads as index 0
        {"list[9]", "undefined"},
        {"s.length", "undefined"},
        {"missing.b", "undefined"},
        {"a", R"({"b":[10,{"c":"x"},30]})"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(JSONText(object->GetPropertyWithPath(row.path)), row.value) << row.path;
    // A path without parts names the starting object itself.
    EXPECT_EQ(object->GetPropertyWithPath(std::vector<VString>{}).GetObject(), object);

    EXPECT_TRUE(VJSONValue::GetBoolByPath(Parse(R"({"a":{"t":true,"s":"true"}})"), "a.t"));
    // The string "true" is not converted; only a boolean counts.
    EXPECT_FALSE(VJSONValue::GetBoolByPath(Parse(R"({"a":{"t":true,"s":"true"}})"), "a.s"));
    const VJSONValue numbers = Parse(R"({"p":3.9,"n":-3.9,"s":"12","big":1e12})");
    // Fractions are cut toward zero, so 3.9 gives 3 and -3.9 gives -3. A string gives 0 even when
    // it holds digits, and 1e12, too large for 32 bits, gives the lowest int32.
    EXPECT_EQ(VJSONValue::GetLongByPath(numbers, "p"), 3);
    EXPECT_EQ(VJSONValue::GetLongByPath(numbers, "n"), -3);
    EXPECT_EQ(VJSONValue::GetLongByPath(numbers, "s"), 0);
    EXPECT_EQ(VJSONValue::GetLongByPath(numbers, "big"), std::numeric_limits<int32>::min());
    EXPECT_EQ(VJSONValue::GetLongByPath(VJSONValue(2.0), "p"), 0);
    VString out("kept");
    EXPECT_FALSE(VJSONValue::GetStringByPath(numbers, "p", out));
    // On failure the output string keeps its former text, so a caller can preset a default.
    EXPECT_EQ(to_string(out), "kept");
    EXPECT_TRUE(VJSONValue::GetStringByPath(numbers, "s", out));
    EXPECT_EQ(to_string(out), "12");
}

TEST(VJSONObjectPaths, Set)
{
    StErrorContextInstaller errors(false, true);
    VJSONValue root(JSON_object);
    VJSONObject* object = root.GetObject();
    // Missing containers are created on the way: a name step makes an object, an index step an
    // array. Index 2 in a new array means three elements, the first two filled with null.
    EXPECT_TRUE(object->SetPropertyWithPath("a.b[2].c", VJSONValue(5.0)));
    EXPECT_EQ(JSONText(root), R"({"a":{"b":[null,null,{"c":5}]}})");

    object->SetProperty("s", VJSONValue(VString("text")));
    EXPECT_FALSE(object->SetPropertyWithPath("s.b", VJSONValue(1.0)));
    // Errors pile up in the installed context, so the newest is read with GetLast. Parameter p1
    // names the step that held the scalar.
    VErrorBase* last = VTask::GetErrorContext(false)->GetLast();
    EXPECT_EQ(last->GetError(), VE_JSON_PATH_NAME_INTO_SCALAR);
    EXPECT_EQ(test::TextOf(last->GetParameters()->GetProperty("p1")), "s");
    // The same scalar gives a different code here, because a part made of digits is taken as an
    // index.
    EXPECT_FALSE(object->SetPropertyWithPath("s.3", VJSONValue(1.0)));
    EXPECT_EQ(VTask::GetErrorContext(false)->GetLast()->GetError(), VE_JSON_PATH_INDEX_INTO_SCALAR);

    object->SetProperty("list", Parse("[1]"));
    // A negative index names no element, yet the call answers true, so the result alone does not
    // tell that something was stored.
    EXPECT_TRUE(object->SetPropertyWithPath("list[-1]", VJSONValue(9.0)));
    EXPECT_EQ(JSONText(object->GetProperty("list")), "[1]");
    // On an array the dotted 2 is an index. The list grows from one element to three, with null in
    // the gap and a new object for x.
    EXPECT_TRUE(object->SetPropertyWithPath("list.2.x", VJSONValue(9.0)));
    EXPECT_EQ(JSONText(object->GetProperty("list")), R"([1,null,{"x":9}])");

    // An index no memory can hold is refused, not tried.
    EXPECT_FALSE(object->SetPropertyWithPath("list[2147483647]", VJSONValue(1.0)));
    EXPECT_EQ(VTask::GetErrorContext(false)->GetLast()->GetError(), VE_MEMORY_FULL);
    // The refused store must leave the array at its three elements.
    EXPECT_EQ(object->GetProperty("list").GetArray()->GetCount(), 3u);

    EXPECT_TRUE(object->SetPropertiesWithPaths({}));
    // The second path finds the x made by the first and adds to it.
    EXPECT_TRUE(object->SetPropertiesWithPaths({{"x.y", VJSONValue(1.0)}, {"x.z", VJSONValue(2.0)}}));
    EXPECT_EQ(JSONText(object->GetProperty("x")), R"({"y":1,"z":2})");
}

// An index above 2^31 - 1 names no element, as a negative one names none:
// the setter leaves the array as it is (and walks on into a container that
// nothing holds), the readers find nothing. GetLong would read such a text
// as 0, the first element.
TEST(VJSONObjectPaths, IndexesBeyond32Bits)
{
    StErrorContextInstaller errors(false, true);
    // 2147483648 is the first value past the largest int32, and 18446744073709551616 is 2^64,
    // which would wrap to 0 in 64-bit arithmetic and so hit the first element.
    const char* const indexes[] = {
        "3000000000",  "99999999999", "2147483648", "18446744073709551616", "99999999999999999999999999999",
        "-99999999999"};
    for (const char* index : indexes) {
        // Parsed anew for each index, so a wrong store in one round cannot affect the next. The
        // elements are a number, an array and an object, so each kind of step would have something
        // to land on.
        VJSONValue root = Parse(R"({"a":[1,[2],{"x":3}]})");
        VJSONObject* object = root.GetObject();
        const std::string element = std::string("a[") + index + "]";
        EXPECT_TRUE(object->SetPropertyWithPath(VString(element.c_str()), VJSONValue(9.0))) << index;
        EXPECT_TRUE(object->SetPropertyWithPath(VString((element + ".y").c_str()), VJSONValue(9.0))) << index;
        EXPECT_TRUE(object->SetPropertyWithPath(VString((element + "[0]").c_str()), VJSONValue(9.0))) << index;
        EXPECT_EQ(JSONText(root), R"({"a":[1,[2],{"x":3}]})") << index;
        EXPECT_EQ(JSONText(object->GetPropertyWithPath(VString(element.c_str()))), "undefined") << index;
        EXPECT_EQ(JSONText(object->GetPropertyWithPath(VString((element + ".x").c_str()))), "undefined") << index;
        EXPECT_EQ(object->GetPropertyStampWithPath(VString(element.c_str())), 0u) << index;
        // The stamp of the first element is noted before the touch, to show that an index out of
        // range does not fall back to element 0.
        const uint32 first = object->GetPropertyStampWithPath("a[0]");
        object->TouchPropertyStampWithPath(VString(element.c_str()));
        EXPECT_EQ(object->GetPropertyStampWithPath("a[0]"), first) << index;
        EXPECT_EQ(VJSONValue::GetLongByPath(root, VString(element.c_str())), 0) << index;
        VString text("kept");
        EXPECT_FALSE(VJSONValue::GetStringByPath(root, VString(element.c_str()), text)) << index;
    }
    // Indexes within 32 bits read as before: digits in order, other
    // characters skipped.
    const VJSONValue root = Parse(R"({"a":[10,11,12]})");
    // 2a drops the letter and reads as 2, x has no digits and reads as 0, and -0 is 0 too. The
    // largest int32 is a proper index but lies past the three elements.
    const struct {
        const char* path;
        const char* value;
    } rows[] = {
        {"a[2147483647]", "undefined"}, {"a[2a]", "12"},   {"a[x]", "10"}, {"a[-0]", "10"},
        {"a[-1]", "undefined"},         {"a[0002]", "12"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(JSONText(root.GetObject()->GetPropertyWithPath(row.path)), row.value) << row.path;
}

TEST(VJSONObjectPaths, Stamps)
{
    VJSONValue root = Parse(R"({"a":1,"list":[1,2],"o":{"p":1}})");
    VJSONObject* object = root.GetObject();
    VJSONStamp* record = new VJSONStamp();
    object->SetJSONStamp(record);
    // The object keeps the record from here on, so fCounter can still be read below.
    record->Release();
    const uint32 before = object->GetPropertyStampWithPath("a");
    object->TouchPropertyStampWithPath("a");
    EXPECT_NE(object->GetPropertyStampWithPath("a"), before);
    // Touching a property by path raises the record too, although no value changed.
    EXPECT_EQ(record->fCounter, 1);
    // For "length" the stamp call answers the number of elements, here 2, in place of a stamp.
    EXPECT_EQ(object->GetPropertyStampWithPath("list.length"), 2u);
    // Here "length" is matched by exact case, unlike in the getter. LENGTH has no digits and so
    // reads as index 0.
    EXPECT_EQ(object->GetPropertyStampWithPath("list.LENGTH"), object->GetPropertyStampWithPath("list.0"));
    const uint32 element = object->GetPropertyStampWithPath("list[1]");
    object->TouchPropertyStampWithPath("list[1]");
    EXPECT_NE(object->GetPropertyStampWithPath("list[1]"), element);
    const uint32 inner = object->GetPropertyStampWithPath("o.p");
    EXPECT_NE(inner, 0u);
    // The path is walked down to the object that holds p, and the stamp changed is the one kept
    // there.
    object->TouchPropertyStampWithPath("o.p");
    EXPECT_NE(object->GetPropertyStampWithPath("o.p"), inner);
    // A path that breaks off at its first step answers 0, like an absent property.
    EXPECT_EQ(object->GetPropertyStampWithPath("nothing.here"), 0u);
}

}  // namespace
}  // namespace vemo
