/*
 * Exercises the array type through short JSON texts: Parse makes the input, a test acts on the
 * array behind the value, and the result is compared as text. JSONText shows the structure, TextOf
 * the text form that the array gives itself. A value is a handle on a shared array, so an edit
 * made through GetArray shows in the value it came from. Refused edits and failed sorts are
 * reported through the result or the error context of the task, which is why these tests install a
 * context first.
 */
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONArray.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/values/VCompareOptions.h"

namespace vemo {
namespace {

using test::JSONText;
using test::TextOf;

// An array value of the parsed text.
VJSONValue Parse(const char* text)
{
    // EXPECT and not ASSERT, because the ASSERT macros of gtest return without a value and do not
    // compile in a function that has to return one.
    VJSONValue value;
    EXPECT_EQ(VJSONImporter::ParseString(VString(text), value, 0x3), VE_OK) << text;
    return value;
}

TEST(VJSONArray, Edits)
{
    StErrorContextInstaller errors(false, true);
    // One edit for each row, run on a freshly parsed array. Edits without a result of their own
    // return true to fit the common signature. The lambdas may capture nothing, or they would not
    // convert to a plain function pointer.
    struct Row {
        const char* what;
        const char* start;
        bool (*edit)(VJSONArray& array);
        bool result;
        const char* after;
    } rows[] = {
        {"SetAt padded", "[]", [](VJSONArray& a) { return a.SetAt(5, VJSONValue(7.0), true); }, true,
         "[null,null,null,null,null,7]"},
        {"SetAt past the end", "[]", [](VJSONArray& a) { return a.SetAt(5, VJSONValue(7.0), false); }, false, "[]"},
        {"SetAt in place", "[1,2]", [](VJSONArray& a) { return a.SetAt(0, VJSONValue(JSON_true), false); }, true,
         "[true,2]"},
        {"Resize grows", "[1]", [](VJSONArray& a) { return a.Resize(3, JSON_null); }, true, "[1,null,null]"},
        {"Resize shrinks", "[1,2,3]", [](VJSONArray& a) { return a.Resize(0, JSON_null); }, true, "[]"},
        {"RemoveAt past the count", "[1,2,3,4,5]",
         [](VJSONArray& a) {
             // The count is cut to what is there: from index 2 on, 3 of the 100 values exist, and
             // [1,2] remains.
             a.RemoveAt(2, 100);
             return true;
         },
         true, "[1,2]"},
        {"RemoveAt past the end", "[1,2,3,4,5]",
         [](VJSONArray& a) {
             // A start behind the last of the 5 values removes nothing and is no error.
             a.RemoveAt(7, 1);
             return true;
         },
         true, "[1,2,3,4,5]"},
        {"RemoveAt middle", "[1,2,3]",
         [](VJSONArray& a) {
             a.RemoveAt(1, 1);
             return true;
         },
         true, "[1,3]"},
        {"Push", "[1]", [](VJSONArray& a) { return a.Push(VJSONValue(VString("x"))); }, true, "[1,\"x\"]"},
        {"Concatenate itself", "[1,[2]]", [](VJSONArray& a) { return a.Concatenate(a); }, true, "[1,[2],1,[2]]"},
        {"Clear", "[1,{}]",
         [](VJSONArray& a) {
             a.Clear();
             return true;
         },
         true, "[]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        VJSONValue value = Parse(row.start);
        // When an array is concatenated with itself, the values to add are the 2 it had at the
        // start. Following the growing end would never stop.
        EXPECT_EQ(row.edit(*value.GetArray()), row.result);
        EXPECT_EQ(JSONText(value), row.after);
    }
    // The table compares results and texts; the error behind a refused SetAt is looked up here.
    VJSONValue empty(JSON_array);
    EXPECT_FALSE(empty.GetArray()->SetAt(5, VJSONValue(1.0), false));
    EXPECT_EQ(VTask::GetErrorContext(false)->GetLast()->GetError(), VE_JSON_INDEX_OUT_OF_RANGE);
}

TEST(VJSONArray, ResizeFillsWithOneContainer)
{
    VJSONValue value(JSON_array);
    ASSERT_TRUE(value.GetArray()->Resize(3, JSON_object));
    ASSERT_EQ(value.GetArray()->GetCount(), 3u);
    // The fill value is made once and shared: a property set through slot 0 would show in slot 2
    // as well.
    EXPECT_EQ(value.GetArray()->GetAt(0).GetObject(), value.GetArray()->GetAt(2).GetObject());
}

TEST(VJSONArray, Reads)
{
    VJSONValue value = Parse("[1,\"a\"]");
    const VJSONArray& array = *value.GetArray();
    EXPECT_TRUE(array.GetAt(2).IsUndefined());
    // Starts as a number, so that the failed read below can be seen to reset it.
    VJSONValue out(5.0);
    EXPECT_FALSE(array.GetAt(2, out));
    EXPECT_TRUE(out.IsUndefined());
    EXPECT_TRUE(array.GetAt(1, out));
    EXPECT_EQ(TextOf(out), "a");
    EXPECT_EQ(array.GetStampAt(9), 0);
    const int32 stamp = array.GetStampAt(0);
    // A touch gives the slot a new stamp although its value stays the same.
    value.GetArray()->TouchStampAt(0);
    EXPECT_NE(array.GetStampAt(0), stamp);
    std::vector<VJSONValue> values;
    array.GetValues(values);
    EXPECT_EQ(values.size(), 2u);
}

TEST(VJSONArray, TextForms)
{
    // Inner arrays are joined with the same comma, so the nesting is lost, and null leaves an
    // empty place: hence the two commas before "a".
    EXPECT_EQ(TextOf(Parse("[1,[2,3],null,\"a\"]")), "1,2,3,,a");
    EXPECT_EQ(TextOf(Parse("[]")), "");
    EXPECT_EQ(TextOf(Parse("[{},true]")), "[object Object],true");

    // keepEmpty decides whether an empty text keeps its place, nullsAsText whether null becomes
    // the word "null" or is left out. With keepEmpty alone "a", "" and 2 remain and give "a--2"; a
    // null kept as empty text would give "a---2".
    const VJSONValue items = Parse("[\"a\",\"\",null,2]");
    const struct {
        bool keepEmpty, nullsAsText;
        const char* text;
    } rows[] = {
        {false, true, "a-null-2"},
        {false, false, "a-2"},
        {true, true, "a--null-2"},
        {true, false, "a--2"},
    };
    for (const auto& row : rows) {
        // Holds a text beforehand, so the comparison also shows that the join replaces it and does
        // not add to it.
        VString out("old");
        items.GetArray()->JoinAsString("-", out, row.keepEmpty, row.nullsAsText);
        EXPECT_EQ(to_string(out), row.text) << row.keepEmpty << row.nullsAsText;
    }
}

TEST(VJSONArray, SelectedRows)
{
    // Rows are found by value and neighbours are drawn together into ranges whose end is included.
    // [2,3] matches the indexes 1, 2 and 3 and gives one range from 1 to 3; [1,5] matches 0 and 4
    // and gives two.
    const VJSONValue rows = Parse("[1,2,3,2,5]");
    const struct {
        const char* selection;
        const char* ranges;
    } cases[] = {
        {"[2,3]", "{\"ranges\":[{\"start\":1,\"end\":3}]}"},
        {"[1,5]", "{\"ranges\":[{\"start\":0,\"end\":0},{\"start\":4,\"end\":4}]}"},
        {"[1.0000000001]", "{\"ranges\":[{\"start\":0,\"end\":0}]}"},
        {"[]", "{\"ranges\":[]}"},
        {"7", "{\"ranges\":[]}"},
    };
    // Numbers match within a small tolerance, as the row with 1.0000000001 shows, and a selection
    // that is no array selects nothing.
    for (const auto& c : cases)
        EXPECT_EQ(JSONText(rows.GetArray()->GetSelectedRows(Parse(c.selection))), c.ranges) << c.selection;

    // Objects match only themselves.
    VJSONValue object(JSON_object);
    VJSONValue withObject(JSON_array);
    withObject.GetArray()->Push(object);
    // As empty as the first object, so a comparison by content would give a range from 0 to 1.
    withObject.GetArray()->Push(VJSONValue(JSON_object));
    VJSONValue selection(JSON_array);
    selection.GetArray()->Push(object);
    EXPECT_EQ(JSONText(withObject.GetArray()->GetSelectedRows(selection)), "{\"ranges\":[{\"start\":0,\"end\":0}]}");
}

TEST(VJSONArray, DeepEquality)
{
    const VCompareOptions options;
    EXPECT_TRUE(Parse("[1,{\"a\":1}]").GetArray()->DeepEqualTo(Parse("[1,{\"a\":1}]").GetArray(), options));
    EXPECT_FALSE(Parse("[1,{\"a\":1}]").GetArray()->DeepEqualTo(Parse("[1,{\"a\":2}]").GetArray(), options));
    EXPECT_FALSE(Parse("[1]").GetArray()->DeepEqualTo(Parse("[1,1]").GetArray(), options));
    VJSONValue withNull = Parse("[null]");
    VJSONValue withUndefined(JSON_array);
    // A default value is undefined. Both arrays hold one value, so it is the difference between
    // null and undefined that decides.
    withUndefined.GetArray()->Push(VJSONValue());
    EXPECT_FALSE(withNull.GetArray()->DeepEqualTo(withUndefined.GetArray(), options));
}

TEST(VJSONArray, SwapValues)
{
    VJSONValue value = Parse("[1,2]");
    std::vector<VJSONValue> values{VJSONValue(3.0)};
    // In spite of the name the old values 1 and 2 are not handed back: the vector ends empty.
    value.GetArray()->SwapValues(values);
    EXPECT_EQ(JSONText(value), "[3]");
    EXPECT_TRUE(values.empty());
}

// A strict less-than, as sorting needs: for equal numbers it is false both ways round.
struct Ascending : IJSONValueComparator {
    bool IsLessThan(const VJSONValue& a, const VJSONValue& b) const override { return a.GetNumber() < b.GetNumber(); }
};

// Fails at the first comparison. Sort has to catch the exception, leave the values in their old
// order and report an error of its own.
struct Throwing : IJSONValueComparator {
    bool IsLessThan(const VJSONValue&, const VJSONValue&) const override { throw std::runtime_error("no order"); }
};

TEST(VJSONArray, Sort)
{
    VJSONValue value = Parse("[3,1,2,5,4,0]");
    // The 3 starts at index 0 and belongs at index 3 once sorted, so its stamp is noted here and
    // looked up there.
    const int32 stampOfThree = value.GetArray()->GetStampAt(0);
    Ascending ascending;
    value.GetArray()->Sort(&ascending);
    EXPECT_EQ(JSONText(value), "[0,1,2,3,4,5]");
    EXPECT_EQ(value.GetArray()->GetStampAt(3), stampOfThree);  // values move with their stamps

    StErrorContextInstaller errors(false, true);
    Throwing throwing;
    VJSONValue unsorted = Parse("[3,1,2]");
    unsorted.GetArray()->Sort(&throwing);
    EXPECT_EQ(JSONText(unsorted), "[3,1,2]");
    EXPECT_EQ(VTask::GetErrorContext(false)->GetLast()->GetError(), VE_JSON_SORT_FAILED);
}

TEST(VJSONArray, CloneIsDeepAndKeepsCycles)
{
    VJSONValue value(JSON_array);
    value.GetArray()->Push(VJSONValue(1.0));
    value.GetArray()->Push(value);
    // This copies the handle, not the array: both values share one array until CloneValue puts a
    // new one into copy.
    VJSONValue copy(value);
    VJSONCloner cloner;
    ASSERT_EQ(cloner.CloneValue(copy), VE_OK);
    ASSERT_TRUE(copy.IsArray());
    EXPECT_NE(copy.GetArray(), value.GetArray());
    EXPECT_EQ(copy.GetArray()->GetAt(1).GetArray(), copy.GetArray());  // the copy holds itself too
    // Each array holds a reference to itself, which reference counting cannot release; emptying
    // them breaks both cycles.
    value.GetArray()->Clear();
    copy.GetArray()->Clear();
}

}  // namespace
}  // namespace vemo
