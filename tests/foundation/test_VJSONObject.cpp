/*
 * Checks JSON values and objects: the order properties keep, containers shared between copied
 * values, deep cloning, conversion to text, and the filling of {name} placeholders in a VString
 * from an object's properties. Copying a value adds a reference to the same container, so a change
 * made through one copy shows in the other. The clone tests therefore compare container pointers
 * to tell a shared container from a new one.
 */
#include "toolbox/json/VJSONObject.h"

#include <gtest/gtest.h>

#include <string>

#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"

namespace vemo {
namespace {

std::string Text(const VJSONValue& value)
{
    std::string text;
    value.GetString(text);
    return text;
}

TEST(VJSONObject, PropertiesKeepTheirPlace)
{
    VRefPtr<VJSONObject> object(new VJSONObject());
    EXPECT_TRUE(object->IsEmpty());
    object->SetProperty("b", VJSONValue(1.0));
    object->SetProperty("a", VJSONValue(VString("x")));
    object->SetProperty("b", VJSONValue(2.0));  // replaced in place
    ASSERT_EQ(object->GetPropertyCount(), 2u);
    EXPECT_EQ(object->GetPropertyNameAt(0), "b");
    EXPECT_EQ(object->GetProperty("b").GetNumber(), 2);
    EXPECT_EQ(Text(object->GetProperty("a")), "x");
    EXPECT_TRUE(object->GetProperty("c").IsUndefined());
    object->SetProperty("b", VJSONValue());  // undefined removes
    ASSERT_EQ(object->GetPropertyCount(), 1u);
    EXPECT_EQ(object->GetProperty("a").GetType(), JSON_string);
    // Removing "b" closed the gap, so "a" now sits at index 0 and the new "c" is appended at index
    // 1.
    object->SetProperty("c", VJSONValue(true ? JSON_true : JSON_false));
    EXPECT_EQ(object->GetPropertyNameAt(1), "c");
    EXPECT_EQ(object->FindProperty("c")->GetType(), JSON_true);

    // A null VString is JSON null.
    EXPECT_TRUE(VJSONValue(VString(true)).IsNull());
}

TEST(VJSONObject, ValuesShareContainers)
{
    VJSONValue value(JSON_object);
    VJSONObject* object = value.GetObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRefCount(), 1);
    VJSONValue copy = value;
    EXPECT_EQ(object->GetRefCount(), 2);
    copy.GetObject()->SetProperty("k", VJSONValue(3.0));
    EXPECT_EQ(value.GetProperty("k").GetNumber(), 3);
    // A move hands the reference over: the source becomes undefined and the count stays at 2.
    VJSONValue moved = std::move(copy);
    EXPECT_TRUE(copy.IsUndefined());
    EXPECT_EQ(object->GetRefCount(), 2);
    moved.SetNumber(1);
    EXPECT_EQ(object->GetRefCount(), 1);
    // A null object pointer makes the value JSON null, which is distinct from undefined.
    moved.SetObject(nullptr);
    EXPECT_TRUE(moved.IsNull());

    VString text;
    VJSONValue(VString("é€")).GetString(text);
    EXPECT_EQ(to_string(text), "é€");
    // The text still holds "é€" here, so this shows that an undefined value empties the target
    // instead of leaving it alone.
    VJSONValue().GetString(text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(VJSONObject, CloneIsDeepAndKeepsSharing)
{
    VJSONValue parsed;
    ASSERT_EQ(parsed.ParseFromString(R"({"a":{"b":[1,{"c":"d"}]},"e":"f"})"), VE_OK);
    VJSONValue shared = parsed.GetProperty("a");
    // The source now reaches one object under two names. The clone must keep that shape, with one
    // new object under both names and not two equal ones.
    parsed.GetObject()->SetProperty("again", shared);

    VJSONValue copy;
    VJSONCloner cloner;
    parsed.GetObject()->Clone(copy, cloner);
    ASSERT_TRUE(copy.IsObject());
    EXPECT_NE(copy.GetObject(), parsed.GetObject());
    EXPECT_EQ(copy.GetProperty("a").GetObject(), copy.GetProperty("again").GetObject());
    EXPECT_NE(copy.GetProperty("a").GetObject(), shared.GetObject());
    copy.GetProperty("a").GetObject()->SetProperty("new", VJSONValue(1.0));
    EXPECT_TRUE(shared.GetProperty("new").IsUndefined());
    EXPECT_EQ(Text(copy.GetProperty("a").GetProperty("b")), "1,[object Object]");
}

TEST(VJSONObject, ArrayHoldingItselfHasText)
{
    VJSONValue value(JSON_array);
    value.GetArray()->Push(VJSONValue(1.0));
    value.GetArray()->Push(value);
    // Following the inner reference again would never end, so the array met inside itself adds
    // empty text: "1", the comma, then nothing.
    EXPECT_EQ(Text(value), "1,");
    VJSONValue copy;
    {
        // The cloner is gone before the copy is checked, so the copy must not depend on it.
        VJSONCloner cloner;
        copy = cloner.CloneValue(value);
    }
    ASSERT_TRUE(copy.IsArray());
    EXPECT_NE(copy.GetArray(), value.GetArray());
    EXPECT_EQ(copy.GetArray()->GetValueAt(1).GetArray(), copy.GetArray());  // the copy holds itself too
    EXPECT_EQ(Text(copy), "1,");
    // Break both cycles so that the arrays are freed.
    value.GetArray()->Clear();
    copy.GetArray()->Clear();
}

TEST(VStringFormat, JSONPlaceholders)
{
    VRefPtr<VJSONObject> object(new VJSONObject());
    object->SetProperty("name", VJSONValue(VString("world")));
    object->SetProperty("a", VJSONValue(1.0));
    object->SetProperty("b", VJSONValue(VString("{name}")));
    object->SetProperty("z", VJSONValue(JSON_null));
    // Braces count as a placeholder only around a name: "{}" and "{first name}" stay even with
    // removal on, while "{missing}" and the null property "{z}" then become empty text. Doubled
    // braces are left as they are.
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
        VString text(row.text);
        text.Format(object.Get(), row.removeMissing);
        EXPECT_EQ(to_string(text), row.result);
    }
    VString text("{missing}");
    // Without an object the text stays whole, even though removal is on.
    text.Format(static_cast<const VJSONObject*>(nullptr), true);
    EXPECT_EQ(to_string(text), "{missing}");
}

}  // namespace
}  // namespace vemo
