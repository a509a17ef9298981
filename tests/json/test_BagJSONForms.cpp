// Value bags to and from JSON values, through the JSON text.

#include <gtest/gtest.h>

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {
namespace {

// Both values go in through SetString, so the builder alone picks the kind: "2024-01-31" has the
// shape of an ISO date and becomes a date value, while "plain" stays a string.
TEST(BagJSONForms, BuildJSONObjectReadsISODates)
{
    VRefPtr<VValueBag> held(new VValueBag());
    VValueBag& bag = *held;
    bag.SetString(VValueBag::StKey("day"), VString("2024-01-31"));
    bag.SetString(VValueBag::StKey("word"), VString("plain"));
    // Starts as a failure, so that VE_OK below proves that the call itself wrote the result.
    VError error = VE_UNKNOWN_ERROR;
    VJSONObject* object = bag.BuildJSONObject(error);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(error, VE_OK);
    EXPECT_TRUE(object->GetProperty(VString("day")).IsDate());
    EXPECT_TRUE(object->GetProperty(VString("word")).IsString());
    // The built object comes back as a raw pointer with a reference that the caller has to give
    // back.
    object->Release();
}

TEST(BagJSONForms, FromJSONValueReadsTheText)
{
    VJSONValue value;
    ASSERT_EQ(VJSONImporter::ParseString(VString(R"({"a": 1, "o": {"x": 2}, "s": "t"})"), value, 0x2), VE_OK);
    VRefPtr<VValueBag> held(new VValueBag());
    VValueBag& bag = *held;
    EXPECT_EQ(bag.FromJSONValue(value), VE_OK);
    int64 a = 0;
    EXPECT_TRUE(bag.GetLong8(VValueBag::StKey("a"), a));
    EXPECT_EQ(a, 1);
    VString s;
    EXPECT_TRUE(bag.GetString(VValueBag::StKey("s"), s));
    EXPECT_EQ(to_string(s), "t");
    // The count covers "o" alone: the scalars "a" and "s" are stored as values under their keys
    // and are no elements, hence 1 and not 3.
    EXPECT_EQ(bag.GetElementNamesCount(), 1u);

    // A value that is not an object is no bag text: the reader's error.
    StErrorContextInstaller errors(true, true);
    // A bag of its own, so nothing from the first read can play a part in the failure.
    VRefPtr<VValueBag> other(new VValueBag());
    EXPECT_EQ(other->FromJSONValue(VJSONValue(2.0)), VE_JSON_PARSE_FAILED);
}

}  // namespace
}  // namespace vemo
