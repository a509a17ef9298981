/*
 * Walks arrays and objects with the JSON iterator and checks what it yields: the elements of an
 * index range for an array, the property names for an object. NextValue is called until it answers
 * false, at which point the output value is undefined. The last test follows the reference counts
 * by hand.
 */
#include "toolbox/json/VJSONIter.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {
namespace {

// Starts from a number, so the undefined check after the loop proves that the final NextValue
// cleared it.
std::string Walk(VJSONIter& iter)
{
    std::string seen;
    VJSONValue value(1.0);
    while (iter.NextValue(value))
        seen += (seen.empty() ? "" : ",") + test::TextOf(value);
    EXPECT_TRUE(value.IsUndefined());
    return seen;
}

TEST(VJSONIter, ArrayRanges)
{
    VJSONValue five;
    ASSERT_EQ(VJSONImporter::ParseString(VString("[0,1,2,3,4]"), five, 0x2), VE_OK);
    // The end is exclusive and negative bounds count from the end: in five elements 1 to -1 means
    // 1 to 4. Bounds beyond the array are clamped, and toEnd makes the given end irrelevant.
    const struct {
        int32 start, end;
        bool toEnd;
        const char* seen;
    } rows[] = {
        {-2, 0, true, "3,4"},   {1, -1, false, "1,2,3"}, {0, 99, false, "0,1,2,3,4"},
        {-99, 2, false, "0,1"}, {3, 2, false, ""},       {0, -9, false, ""},
        {7, 0, true, ""},       {0, 0, false, ""},
    };
    for (const auto& row : rows) {
        VRefPtr<VJSONIter> iter(new VJSONIter(five.GetArray(), row.start, row.end, row.toEnd));
        EXPECT_EQ(Walk(*iter), row.seen) << row.start << " " << row.end << " " << row.toEnd;
    }
}

TEST(VJSONIter, AnArrayThatShrinksEndsEarly)
{
    VJSONValue list;
    ASSERT_EQ(VJSONImporter::ParseString(VString("[0,1,2,3]"), list, 0x2), VE_OK);
    VRefPtr<VJSONIter> iter(new VJSONIter(list.GetArray(), 0, 0, true));
    VJSONValue value;
    EXPECT_TRUE(iter->NextValue(value));
    // One element was consumed, so the next index, 1, now lies outside the array.
    list.GetArray()->Resize(1, JSON_null);
    EXPECT_FALSE(iter->NextValue(value));
}

TEST(VJSONIter, ObjectNamesInOrder)
{
    VJSONValue object;
    ASSERT_EQ(VJSONImporter::ParseString(VString(R"({"b":1,"a":{"x":2},"c":null})"), object, 0x2), VE_OK);
    VRefPtr<VJSONIter> iter(new VJSONIter(object.GetObject(), 0, 0, false));
    EXPECT_EQ(Walk(*iter), "b,a,c");
    // The cast picks the object constructor, since a bare nullptr would fit the array one too.
    VRefPtr<VJSONIter> none(new VJSONIter(static_cast<const VJSONObject*>(nullptr), 0, 0, false));
    EXPECT_EQ(Walk(*none), "");
}

// The iterator is a native implementation with its reference count: held
// through the interface, it lives until the last holder lets it go, and it
// keeps the walked container alive meanwhile.
TEST(VJSONIter, IsAReferenceCountedImplementation)
{
    static_assert(std::is_base_of_v<IJSONObject, VJSONIter>);
    VJSONValue list;
    ASSERT_EQ(VJSONImporter::ParseString(VString("[7,8]"), list, 0x2), VE_OK);
    auto* iter = new VJSONIter(list.GetArray(), 0, 0, true);
    EXPECT_EQ(iter->GetRefCount(), 1);
    IJSONObject* implementation = iter;
    EXPECT_EQ(implementation->Retain(), 2);
    const VJSONArray* array = list.GetArray();
    const int32 arrayCount = array->GetRefCount();
    // Drops the list's own reference, leaving the iterator to keep the array for the NextValue
    // below.
    list.SetUndefined();
    EXPECT_EQ(array->GetRefCount(), arrayCount - 1);  // the iterator's reference remains
    VJSONValue out;
    EXPECT_EQ(implementation->IJSON_GetProperty(nullptr, VString("x"), out, nullptr), eJSONStatusNotHandled);
    EXPECT_EQ(implementation->IJSON_MakeIterator(nullptr, 0, 0, false), nullptr);
    EXPECT_EQ(implementation->Release(), 1);
    EXPECT_TRUE(iter->NextValue(out));
    EXPECT_EQ(test::TextOf(out), "7");
    // The last reference goes here, so iter must not be used afterwards.
    EXPECT_EQ(iter->Release(), 0);
}

}  // namespace
}  // namespace vemo
