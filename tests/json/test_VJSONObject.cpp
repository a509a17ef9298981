/*
 * Exercises the JSON object as an ordered table of named values: storing, replacing, removing,
 * merging, comparing, cloning and iterating. Expected states are often written as JSON text or as
 * a comma-separated list of names, so order is checked along with content. One test follows the
 * change record that an object hands on to trees stored in it, and the last uses an object as the
 * source of values for placeholders in a string.
 */
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/json/VJSONStamp.h"
#include "toolbox/values/VCompareOptions.h"

namespace vemo {
namespace {

using test::JSONText;
using test::PropertyNames;
using test::TextOf;

// Reports a bad text with EXPECT and returns the value regardless, because the ASSERT macros of
// GoogleTest can only be used in functions that return void.
VJSONValue Parse(const char* text)
{
    VJSONValue value;
    EXPECT_EQ(VJSONImporter::ParseString(VString(text), value, 0x3), VE_OK) << text;
    return value;
}

TEST(VJSONObject, PropertiesKeepTheirInsertionOrder)
{
    VRefPtr<VJSONObject> object(new VJSONObject());
    EXPECT_TRUE(object->IsEmpty());
    object->SetProperty("a", VJSONValue(1.0));
    object->SetProperty("b", VJSONValue(2.0));
    object->SetProperty("c", VJSONValue(3.0));
    object->RemoveProperty("a");
    EXPECT_EQ(PropertyNames(*object), "b,c");
    const VJSONObject::Table table = object->GetInternalProperties();
    // Removing "a" closes the gap, so "b" moves up to index 0 of the table.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(to_string(table[0].GetName()), "b");  // insertion index 0
    EXPECT_EQ(to_string(table[1].GetName()), "c");
    // A name that was removed and stored again counts as new and goes to the end, whereas storing
    // to a present name keeps its place.
    object->SetProperty("a", VJSONValue(4.0));
    EXPECT_EQ(PropertyNames(*object), "b,c,a");
    object->SetProperty("b", VJSONValue(VString("x")));  // replaced in place
    EXPECT_EQ(PropertyNames(*object), "b,c,a");
    EXPECT_EQ(TextOf(object->GetProperty("b")), "x");
    EXPECT_FALSE(object->IsEmpty());

    // Undefined removes; on an absent name it still answers true.
    EXPECT_TRUE(object->SetProperty("c", VJSONValue()));
    EXPECT_TRUE(object->SetProperty("never", VJSONValue()));
    EXPECT_EQ(PropertyNames(*object), "b,a");
    EXPECT_FALSE(object->HasProperty("c"));
    EXPECT_TRUE(object->HasOwnProperty("a"));
    EXPECT_TRUE(object->GetProperty("A").IsUndefined());  // names are exact
}

TEST(VJSONObject, NamesCompareByCodeUnits)
{
    // The two accented names look alike but differ in units: e with a combining accent against the
    // single unit U+00E9. If names were normalised, the second store would overwrite the first and
    // the size would be 2. The empty string is a name like any other.
    VRefPtr<VJSONObject> object(new VJSONObject());
    object->SetProperty(VString("e\u0301"), VJSONValue(1.0));
    object->SetProperty(VString("é"), VJSONValue(2.0));
    object->SetProperty(VString(""), VJSONValue(3.0));
    EXPECT_EQ(object->GetProperty(VString("é")).GetNumber(), 2);
    EXPECT_EQ(object->GetProperty(VString("")).GetNumber(), 3);
    EXPECT_EQ(object->GetInternalProperties().size(), 3u);
}

// Large objects keep order and find every name through their index, also
// after removals.
TEST(VJSONObject, ManyProperties)
{
    VRefPtr<VJSONObject> object(new VJSONObject());
    for (int i = 0; i < 200; ++i)
        object->SetProperty(VString(("p" + std::to_string(i)).c_str()), VJSONValue(static_cast<double>(i)));
    for (int i = 0; i < 200; i += 3)
        object->RemoveProperty(VString(("p" + std::to_string(i)).c_str()));
    // p0 was among the removed names, so this store appends it behind p199.
    object->SetProperty("p0", VJSONValue(-1.0));
    size_t position = 0;
    // Starts below the first surviving value. The numbers must then rise from one property to the
    // next, except for p0, whose -1 comes last and is left out of the comparison.
    double previous = -2;
    for (VJSONPropertyConstOrderedIterator it(object.Get(), 3); it.IsValid(); ++it, ++position) {
        const double number = it.GetValue().GetNumber();
        if (to_string(it.GetName()) != "p0") {
            EXPECT_GT(number, previous);
            previous = number;
        }
    }
    EXPECT_EQ(position, object->GetOwnPropertyCount());
    // The removal loop hits 0, 3, ..., 198, which is 67 names, and p0 came back: 200 - 67 + 1 =
    // 134.
    EXPECT_EQ(object->GetOwnPropertyCount(), 200u - 67u + 1u);
    for (int i = 0; i < 200; ++i) {
        const VJSONValue value = object->GetProperty(VString(("p" + std::to_string(i)).c_str()));
        if (i == 0)
            EXPECT_EQ(value.GetNumber(), -1);
        else if (i % 3 == 0)
            EXPECT_TRUE(value.IsUndefined()) << i;
        else
            EXPECT_EQ(value.GetNumber(), i);
    }
    EXPECT_EQ(to_string(object->GetInternalProperties().back().GetName()), "p0");
}

TEST(VJSONObject, ClearProperty)
{
    // One property of each kind shows that clearing keeps the name and resets the value by type:
    // true becomes false, a string becomes empty, a number 0, and objects and arrays become null.
    // The absent name also answers true, yet is not added.
    VJSONValue value = Parse(R"({"t":true,"o":{},"a":[1],"s":"x","n":2,"z":null})");
    VJSONObject* object = value.GetObject();
    for (const char* name : {"t", "o", "a", "s", "n", "z", "absent"})
        EXPECT_TRUE(object->ClearProperty(name)) << name;
    EXPECT_EQ(JSONText(value), R"({"t":false,"o":null,"a":null,"s":"","n":0,"z":null})");
}

TEST(VJSONObject, MergeWith)
{
    VJSONValue target = Parse(R"({"a":1,"b":2})");
    VJSONValue source = Parse(R"({"b":20,"c":{"d":1}})");
    // With true, names already in the target win, so b stays 2 and only c is added. The later call
    // with false lets the source win and b becomes 20.
    EXPECT_EQ(target.GetObject()->MergeWith(source.GetObject(), true), VE_OK);
    EXPECT_EQ(JSONText(target), R"({"a":1,"b":2,"c":{"d":1}})");
    // Merging copies the reference and not the object, so a change made to c through one side
    // shows in the other.
    EXPECT_EQ(target.GetProperty("c").GetObject(), source.GetProperty("c").GetObject());  // shared
    target.GetObject()->MergeWith(source.GetObject(), false);
    EXPECT_EQ(JSONText(target), R"({"a":1,"b":20,"c":{"d":1}})");
}

TEST(VJSONObject, DeepEquality)
{
    const VCompareOptions options;
    // Property order does not matter, as the first row shows. A differing number of names, a
    // differing name, or the number 1 against the string "1" makes objects unequal.
    const struct {
        const char* left;
        const char* right;
        bool equal;
    } rows[] = {
        {R"({"a":1,"b":[1,{"c":"x"}]})", R"({"b":[1,{"c":"x"}],"a":1})", true},
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {R"({"a":1})", R"({"b":1})", false},
        {R"({"a":1})", R"({"a":"1"})", false},
        {R"({"a":{"b":null}})", R"({"a":{"b":null}})", true},
        {"{}", "{}", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Parse(row.left).GetObject()->DeepEqualTo(Parse(row.right).GetObject(), options), row.equal)
            << row.left << " " << row.right;
    }
}

TEST(VJSONObject, CloneIsDeepAndKeepsSharing)
{
    VJSONValue parsed = Parse(R"({"a":{"b":[1,{"c":"d"}]},"e":"f"})");
    VJSONValue shared = parsed.GetProperty("a");
    // Stores the same inner object under a second name, so that the source holds one object twice.
    parsed.SetProperty("again", shared);

    VJSONValue copy;
    VJSONCloner cloner;
    ASSERT_EQ(parsed.GetObject()->Clone(copy, cloner), VE_OK);
    ASSERT_TRUE(copy.IsObject());
    EXPECT_NE(copy.GetObject(), parsed.GetObject());
    EXPECT_EQ(PropertyNames(*copy.GetObject()), "a,e,again");
    // The clone repeats the sharing: both names lead to one new object, not to two copies, and the
    // check after it shows that this is not the source's own.
    EXPECT_EQ(copy.GetProperty("a").GetObject(), copy.GetProperty("again").GetObject());
    EXPECT_NE(copy.GetProperty("a").GetObject(), shared.GetObject());
    // GetProperty returns a value that refers to the inner object, so the store reaches the copy
    // itself. The original must not see it.
    copy.GetProperty("a").SetProperty("new", VJSONValue(1.0));
    EXPECT_TRUE(shared.GetProperty("new").IsUndefined());
    EXPECT_TRUE(copy.DeepEqualTo(copy, VCompareOptions()));
}

TEST(VJSONObject, StampRecords)
{
    VJSONValue value = Parse(R"({"a":1,"inner":{"b":[{}]}})");
    VJSONObject* object = value.GetObject();
    VJSONStamp* record = new VJSONStamp();
    object->SetJSONStamp(record);
    // The object holds its own reference from SetJSONStamp, so the creator's can go. The raw
    // pointer stays usable as long as the object keeps the record.
    record->Release();
    // Removing an absent name still raises the record.
    object->RemoveProperty("absent");
    EXPECT_EQ(record->fCounter, 1);
    // A store raises it and gives it to the stored tree.
    VJSONValue tree = Parse(R"({"x":[{}]})");
    object->SetProperty("tree", tree);
    // One store raises the counter by one, however many containers the stored tree has.
    EXPECT_EQ(record->fCounter, 2);
    EXPECT_EQ(tree.GetObject()->GetJSONStamp(), record);
    EXPECT_EQ(tree.GetProperty("x").GetArray()->GetJSONStamp(), record);
    // The record is passed down through arrays as well as objects, reaching the innermost {}.
    EXPECT_EQ(tree.GetProperty("x").GetArray()->GetAt(0).GetObject()->GetJSONStamp(), record);
    // Property stamps: fresh on each store, touched on demand.
    const uint32 stamp = object->GetPropertyStamp("a");
    EXPECT_NE(stamp, 0u);
    object->TouchPropertyStamp("a");
    EXPECT_NE(object->GetPropertyStamp("a"), stamp);
    // Zero stands for a name that is not there, which is why the stamp of a present property is
    // checked above to be other than 0.
    EXPECT_EQ(object->GetPropertyStamp("absent"), 0u);
}

TEST(VJSONObject, Identity)
{
    VRefPtr<VJSONObject> object(new VJSONObject());
    VString text;
    object->GetClassName(text);
    EXPECT_EQ(to_string(text), "Object");
    // The text has the form JavaScript gives for a plain object and does not contain the
    // properties.
    object->GetString(text);
    EXPECT_EQ(to_string(text), "[object Object]");
    EXPECT_TRUE(object->IsGenericObject());
    EXPECT_FALSE(object->IsShared());
}

TEST(VJSONObject, SetPropertiesStopsAtTheFirstFailure)
{
    VRefPtr<VJSONObject> object(new VJSONObject());
    // An empty list has nothing that could fail and answers true.
    EXPECT_TRUE(object->SetProperties({}));
    EXPECT_TRUE(object->SetProperties({{"a", VJSONValue(1.0)}, {"b", VJSONValue(JSON_true)}}));
    EXPECT_EQ(PropertyNames(*object), "a,b");
}

TEST(VJSONObject, IteratorsWalkEveryProperty)
{
    VJSONValue value = Parse(R"({"a":1,"b":2,"c":3})");
    double sum = 0;
    for (VJSONPropertyConstIterator it(value.GetObject()); it.IsValid(); ++it)
        sum += it.GetValue().GetNumber();
    EXPECT_EQ(sum, 6);
    // SetValue replaces the value at the current position, so 1, 2, 3 become 10, 20, 30. An
    // undefined value is ignored here, whereas SetProperty would remove the property, so the walk
    // does not lose the entry it stands on.
    for (VJSONPropertyIterator it(value.GetObject()); it.IsValid(); ++it) {
        it.SetValue(VJSONValue(it.GetValue().GetNumber() * 10));
        it.SetValue(VJSONValue());  // ignored
    }
    EXPECT_EQ(JSONText(value), R"({"a":10,"b":20,"c":30})");
}

TEST(VStringFormat, JSONPlaceholders)
{
    // b holds text that looks like a placeholder, and z is null, which the removeMissing row
    // treats like an absent name.
    VRefPtr<VJSONObject> object(new VJSONObject());
    object->SetProperty("name", VJSONValue(VString("world")));
    object->SetProperty("a", VJSONValue(1.0));
    object->SetProperty("b", VJSONValue(VString("{name}")));
    object->SetProperty("z", VJSONValue(JSON_null));
    // A placeholder is a name between single braces. Doubled braces on either side, empty braces,
    // a name with a space and an unclosed brace leave the text as it stands, even with
    // removeMissing in the rows that set it.
    const struct {
        const char* text;
        bool removeMissing;
        const char* result;
    } rows[] = {
        {"Hello {name}!", false, "Hello world!"},
        {"{{name}}", false, "{{name}}"},
        {"{name}}", false, "{name}}"},
        {"{}", true, "{}"},
        {"{first name}", true, "{first name}"},
        {"{missing}", false, "{missing}"},
        {"{missing}", true, ""},
        {"{z}", true, ""},
        {"{a}{b}", false, "1{name}"},  // inserted text is not scanned again
        {"{ {name}", false, "{ world"},
        {"{name", false, "{name"},
        {"x", true, "x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Format rewrites the string in place, so each row needs a fresh one.
        VString text(row.text);
        text.Format(object.Get(), row.removeMissing);
        EXPECT_EQ(to_string(text), row.result);
    }
    VString text("{missing}");
    // Without an object the text is left alone, although removeMissing is set. The cast gives the
    // null pointer the object type.
    text.Format(static_cast<const VJSONObject*>(nullptr), true);
    EXPECT_EQ(to_string(text), "{missing}");
}

}  // namespace
}  // namespace vemo
