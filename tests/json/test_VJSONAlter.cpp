/*
 * Changes JSON values in place by constructing VJSONAlter objects: the constructor does the work,
 * so the object itself can be dropped at once. Its arguments choose the work. A target with a path
 * and a value sets that value and makes the containers on the way, a target with a name removes a
 * property, and a target alone is turned into an object. No status comes back, so the tests for
 * bad paths install an error context and look there.
 */
#include "toolbox/json/VJSONAlter.h"

#include <gtest/gtest.h>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VTime.h"

namespace vemo {
namespace {

using test::JSONText;

TEST(VJSONAlter, EveryKindOfValueThroughAPath)
{
    // A scalar at the root is no obstacle: an object takes its place, then gets "a" and within
    // that "b".
    VJSONValue target(VString("a string is replaced"));
    VJSONAlter(target, VString("a.b"), true);
    EXPECT_EQ(JSONText(target), R"({"a":{"b":true}})");
    VJSONAlter(target, VString("a.n"), 3);
    VJSONAlter(target, VString("a.r"), 2.5);
    VJSONAlter(target, VString("s"), VString("v"));
    VJSONAlter(target, VString("c"), "c8");
    VJSONAlter(target, VString("u"), reinterpret_cast<const UniChar*>(u"u16"));
    // There is no "list" yet, so an array is made and slot 0 is filled up with null before slot 1
    // is set.
    VJSONAlter(target, VString("list[1]"), VJSONValue(JSON_null));
    EXPECT_EQ(JSONText(target), R"({"a":{"b":true,"n":3,"r":2.5},"s":"v","c":"c8","u":"u16","list":[null,null]})");

    VJSONArray* made = nullptr;
    VJSONAlter(target, VString("made"), JSON_array, &made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, target.GetProperty("made").GetArray());
    // Here made still points to the array of the call before; with an object there is no array to
    // hand out, so it must be reset to null.
    VJSONAlter(target, VString("o"), JSON_object, &made);
    EXPECT_EQ(made, nullptr);
    EXPECT_TRUE(target.GetProperty("o").IsObject());

    VTime time;
    time.FromUTCTime(2024, 1, 31, 12, 30, 0, 0);
    VJSONAlter(target, VString("when"), time);
    EXPECT_EQ(test::TextOf(target.GetProperty("when")), "2024-01-31T12:30:00.000Z");
}

TEST(VJSONAlter, RemovalAndMakingAnObject)
{
    VJSONValue target(2.0);
    VJSONAlter removeFromNumber(target, VString("a"));
    EXPECT_TRUE(target.IsNumber());  // removal makes no object
    // The object needs a name: VJSONAlter(target); would be read as the declaration of a new
    // variable called target.
    VJSONAlter make(target);
    EXPECT_EQ(JSONText(target), "{}");
    VJSONAlter(target, VString("a.b"), 1);
    VJSONAlter(target, VString("x"), 1);
    VJSONAlter(target, VString("a.b"));  // the name "a.b", not the path
    EXPECT_EQ(JSONText(target), R"({"a":{"b":1},"x":1})");
    VJSONAlter(target, VString("x"));
    EXPECT_EQ(JSONText(target), R"({"a":{"b":1}})");
    // Compared by address below, as an empty replacement or a copy would also be an object.
    const VJSONObject* kept = target.GetObject();
    VJSONAlter again(target);
    EXPECT_EQ(target.GetObject(), kept);
}

TEST(VJSONAlter, PathErrorsStayOnTheContext)
{
    StErrorContextInstaller errors(true, true);
    VJSONValue target(JSON_object);
    VJSONAlter(target, VString("a..b"), 1);
    EXPECT_EQ(errors.GetContext()->GetLast()->GetError(), VE_JSON_PATH_EMPTY_PART);
    VJSONAlter(target, VString("s"), VString("text"));
    // Unlike the string at the root in the first test, a scalar inside the path is not replaced
    // but reported.
    VJSONAlter(target, VString("s.x"), 1);
    EXPECT_EQ(errors.GetContext()->GetLast()->GetError(), VE_JSON_PATH_NAME_INTO_SCALAR);
    EXPECT_EQ(JSONText(target), R"({"s":"text"})");
}

}  // namespace
}  // namespace vemo
