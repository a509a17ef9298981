/*
 * Checks the value type itself: how each kind converts to number, boolean, text, time and VValue,
 * and how values copy, move, clear and compare. Strings and containers are shared between copies,
 * so several tests compare pointers or reference counts instead of contents. Tables of rows give
 * the expected readings for each kind, and SCOPED_TRACE names the row that failed. Reading a value
 * as a kind it does not have yields a neutral result such as undefined, zero or null, and the
 * tests rely on this.
 */
#include "toolbox/json/VJSONValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VCompareOptions.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VTime.h"

namespace vemo {
namespace {

using test::TextOf;

TEST(VJSONValue, DefaultIsUndefined)
{
    VJSONValue value;
    EXPECT_EQ(value.GetType(), JSON_undefined);
    // A lookup on a value that is no object gives undefined and needs no check beforehand.
    EXPECT_EQ(value.GetProperty("a").GetType(), JSON_undefined);
    EXPECT_EQ(TextOf(value), "");
    EXPECT_EQ(VJSONValue::sLastType.GetType(), 9);
}

// Each kind read as a number, a boolean and text.
TEST(VJSONValue, EveryKindConverts)
{
    VJSONValue date;
    date.SetDate(2024, 2, 29);
    VJSONValue nan(std::numeric_limits<double>::quiet_NaN());
    // A string becomes a number where its text reads as one, with hexadecimal after 0x or 0X:
    // "0x1F" is 1 * 16 + 15 = 31. Other text gives 0, yet any non-empty string is true. Containers
    // read as 0 and true even when empty. NaN is true here, unlike in JavaScript, and shares the
    // text "null" with infinity.
    struct Row {
        const char* what;
        VJSONValue value;
        double number;
        bool boolean;
        const char* text;
    } rows[] = {
        {"null", VJSONValue(JSON_null), 0, false, ""},
        {"undefined", VJSONValue(JSON_undefined), 0, false, ""},
        {"false", VJSONValue(JSON_false), 0, false, "false"},
        {"true", VJSONValue(JSON_true), 1, true, "true"},
        {"3.0", VJSONValue(3.0), 3, true, "3"},
        {"-0.0", VJSONValue(-0.0), -0.0, false, "0"},
        {"NaN", nan, std::nan(""), true, "null"},
        {"infinity", VJSONValue(HUGE_VAL), HUGE_VAL, true, "null"},
        {"1e21", VJSONValue(1e21), 1e21, true, "1E+21"},
        {"1/3", VJSONValue(1.0 / 3), 1.0 / 3, true, "0.33333333333333"},
        {"2^53", VJSONValue(9007199254740992.0), 9007199254740992.0, true, "9.007199254741E+15"},
        {"0.1", VJSONValue(0.1), 0.1, true, "0.1"},
        {"string 0x1F", VJSONValue(VString("0x1F")), 31, true, "0x1F"},
        {"string 0X10", VJSONValue(VString("0X10")), 16, true, "0X10"},
        {"string 12.5", VJSONValue(VString("12.5")), 12.5, true, "12.5"},
        {"string false", VJSONValue(VString("false")), 0, true, "false"},
        {"empty string", VJSONValue(JSON_string), 0, false, ""},
        {"date", date, 0, true, "2024-02-29"},
        {"zero date", VJSONValue(JSON_date), 0, false, "0000-00-00"},
        {"object", VJSONValue(JSON_object), 0, true, "[object Object]"},
        {"empty array", VJSONValue(JSON_array), 0, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // NaN is not equal to itself, so EXPECT_EQ would fail on a correct result.
        if (std::isnan(row.number))
            EXPECT_TRUE(std::isnan(row.value.GetNumber()));
        else
            EXPECT_EQ(row.value.GetNumber(), row.number);
        EXPECT_EQ(row.value.GetBool(), row.boolean);
        EXPECT_EQ(TextOf(row.value), row.text);
    }
}

TEST(VJSONValue, TextIsSharedWithTheString)
{
    VString text("shared text");
    VJSONValue value(text);
    // (The record is packed: its fields are read by value.)
    const UniChar* units = value.GetInlineString().fString;
    // Equal pointers prove that making the value copied no characters; the copy below must point
    // to the same buffer too.
    EXPECT_EQ(units, text.GetCPointer());
    VJSONValue copy(value);
    units = copy.GetInlineString().fString;
    EXPECT_EQ(units, text.GetCPointer());
    // Writing to the string leaves the values' text alone.
    text.AppendCString("!");
    // Had the append written into the shared buffer, the values would now risk reading "shared
    // text!". The string has to part from the buffer before it changes.
    EXPECT_EQ(TextOf(value), "shared text");
    EXPECT_EQ(TextOf(copy), "shared text");
    // A null VString becomes JSON null, which is a different kind from the empty string.
    EXPECT_TRUE(VJSONValue(VString(true)).IsNull());
    EXPECT_EQ(TextOf(VJSONValue(VString("é€😀"))), "é€😀");
}

TEST(VJSONValue, Dates)
{
    // SetDate stores its parts without checking them: month 13 comes back from GetDate unchanged.
    // Only the conversions notice that there is no such day. The text then falls back to zeros
    // with a time part, and GetTime gives a null time. 2023 has no 29 February, as it is not a
    // leap year.
    struct Row {
        int16 year, month, day;
        const char* text;
        bool isDay;
    } rows[] = {
        {2024, 2, 29, "2024-02-29", true},
        {1, 1, 1, "0001-01-01", true},
        {9999, 12, 31, "9999-12-31", true},
        {2024, 13, 1, "0000-00-00T00:00:00Z", false},
        {2023, 2, 29, "0000-00-00T00:00:00Z", false},
    };
    VJSONValue date;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        date.SetDate(row.year, row.month, row.day);
        int16 year = 0, month = 0, day = 0;
        EXPECT_TRUE(date.GetDate(&year, &month, &day));
        // Packing the parts as year, month, day digits checks all three at once: 2024, 2, 29
        // becomes 20240229.
        EXPECT_EQ(year * 10000 + month * 100 + day, row.year * 10000 + row.month * 100 + row.day);
        EXPECT_EQ(TextOf(date), row.text);
        VTime time;
        date.GetTime(time);
        EXPECT_EQ(time.IsNull(), !row.isDay);
    }
    // The variables start at 1 so that a sum of 0 proves GetDate writes zeros even when it returns
    // false.
    int16 year = 1, month = 1, day = 1;
    EXPECT_FALSE(VJSONValue(4.0).GetDate(&year, &month, &day));
    EXPECT_EQ(year + month + day, 0);

    // A time keeps only its UTC day; a null time gives null.
    VTime time;
    // This is the last millisecond of the day, so any rounding up would show as the 11th.
    time.FromUTCTime(2024, 3, 10, 23, 59, 59, 999);
    VJSONValue fromTime(time);
    ASSERT_TRUE(fromTime.GetDate(&year, &month, &day));
    EXPECT_EQ(year * 10000 + month * 100 + day, 20240310);
    VTime null;
    null.SetNull(true);
    fromTime.SetTime(null);
    // A null time turns the value into JSON null; it does not leave a date with zero parts.
    EXPECT_TRUE(fromTime.IsNull());
    // A string reads as a time; anything else gives a null time.
    VTime read;
    VJSONValue(VString("2024-03-10T12:00:00Z")).GetTime(read);
    EXPECT_FALSE(read.IsNull());
    // The variable still holds the time read from the string, so a null result shows that GetTime
    // resets it for a number.
    VJSONValue(7.0).GetTime(read);
    EXPECT_TRUE(read.IsNull());
}

TEST(VJSONValue, ContainersAreSharedBetweenCopies)
{
    VJSONValue a(JSON_object);
    VJSONValue b(JSON_object);
    EXPECT_NE(a.GetObject(), b.GetObject());  // a new object each time
    VJSONValue copy(a);
    // The copy refers to the same object, so a property set through it appears in the original as
    // well.
    copy.SetProperty("x", VJSONValue(1.0));
    EXPECT_EQ(a.GetProperty("x").GetNumber(), 1);
    VJSONObject* retained = a.RetainObject();
    EXPECT_EQ(retained, a.GetObject());
    // The three references are those of a, copy and the retained pointer. RetainObject adds one
    // that the caller must give back with Release.
    EXPECT_EQ(retained->GetRefCount(), 3);
    retained->Release();
    // Asking for the wrong kind of container returns null, and no reference is taken.
    EXPECT_EQ(a.RetainArray(), nullptr);
    // Properties of what is no object.
    VJSONValue text(VString("s"));
    // Setting a property on a string does nothing: the value stays a string and is not turned into
    // an object.
    text.SetProperty("x", VJSONValue(1.0));
    EXPECT_TRUE(text.IsString());
    EXPECT_TRUE(VJSONValue(2.0).GetProperty("x").IsUndefined());
}

TEST(VJSONValue, MovedFromValueKeepsItsTypeWithoutPayload)
{
    VJSONValue a(JSON_object);
    VJSONObject* object = a.GetObject();
    VJSONValue b(std::move(a));
    // After a move the type alone does not promise a payload: the value still says it is an
    // object, but GetObject returns null. Code that may see such a value has to test the pointer.
    EXPECT_EQ(a.GetType(), JSON_object);  // NOLINT: the moved-from state is specified
    EXPECT_EQ(a.GetObject(), nullptr);    // NOLINT
    EXPECT_EQ(b.GetObject(), object);
    // The move hands over the existing reference. A count of 2 would mean it had been copied, and
    // the object would outlive its last owner.
    EXPECT_EQ(object->GetRefCount(), 1);
    // The assignment meets a value typed as an object with no object behind it, so it must not try
    // to release one.
    a = VJSONValue(2.0);  // NOLINT: assigning a moved-from value is safe
    EXPECT_EQ(a.GetNumber(), 2);
    VJSONValue s(VString("text"));
    VJSONValue t(std::move(s));
    EXPECT_EQ(TextOf(t), "text");
}

TEST(VJSONValue, StampsFollowCopiesNotSetters)
{
    VJSONValue a(JSON_true);
    // The stamp is kept to show that changing a value in place, even to another kind, does not
    // alter it.
    const int32 first = a.GetStamp();
    a.Clear();
    EXPECT_EQ(a.GetType(), JSON_false);
    a.SetNumber(4);
    a.SetString(VString("x"));
    a.SetNull();
    EXPECT_EQ(a.GetStamp(), first);
    VJSONValue b(1.0);
    // Copy assignment gives the target a new stamp, different both from its own earlier one and
    // from the source's.
    a = b;
    EXPECT_NE(a.GetStamp(), first);
    EXPECT_NE(a.GetStamp(), b.GetStamp());
    // Read before the move, because move assignment carries the source's stamp over to the target,
    // and that is what gets compared.
    const int32 moved = b.GetStamp();
    a = std::move(b);
    EXPECT_EQ(a.GetStamp(), moved);
}

TEST(VJSONValue, ClearGivesTheEmptyValueOfTheKind)
{
    VJSONValue date;
    date.SetDate(2024, 1, 2);
    // Containers clear to null, not to an empty container, and true clears to false. String,
    // number and date keep their type and get the empty text, 0 and the zero date. A zero date
    // prints as "0000-00-00", without the time part that an impossible day shows.
    struct Row {
        const char* what;
        VJSONValue value;
        JSONType type;
        const char* text;
    } rows[] = {
        {"true", VJSONValue(JSON_true), JSON_false, "false"},
        {"false", VJSONValue(JSON_false), JSON_false, "false"},
        {"string", VJSONValue(VString("abc")), JSON_string, ""},
        {"number", VJSONValue(5.0), JSON_number, "0"},
        {"object", VJSONValue(JSON_object), JSON_null, ""},
        {"array", VJSONValue(JSON_array), JSON_null, ""},
        {"date", date, JSON_date, "0000-00-00"},
        {"null", VJSONValue(JSON_null), JSON_null, ""},
        {"undefined", VJSONValue(JSON_undefined), JSON_undefined, ""},
    };
    // The rows are taken by non-const reference, as Clear changes the value held in the row.
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.value.Clear();
        EXPECT_EQ(row.value.GetType(), row.type);
        EXPECT_EQ(TextOf(row.value), row.text);
    }
}

TEST(VJSONValue, CompareTo)
{
    const VCompareOptions options;
    VJSONValue a(JSON_object);
    VJSONValue b(JSON_object);
    // Two separate objects are unequal even when both are empty. Which of them comes first is left
    // open; the test asks only that swapping them reverses the answer.
    const CompareResult objects = a.CompareTo(b, options);
    EXPECT_NE(objects, CR_EQUAL);
    // Negating works because CR_SMALLER and CR_BIGGER are taken to be opposite values around
    // CR_EQUAL.
    EXPECT_EQ(b.CompareTo(a, options), -objects);
    // The copy refers to the same object, and that identity makes the two equal.
    EXPECT_EQ(a.CompareTo(VJSONValue(a), options), CR_EQUAL);
    VJSONValue d1, d2;
    d1.SetDate(2024, 1, 1);
    d2.SetDate(2023, 12, 31);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values of different kinds are ordered by kind, without conversion: the string "9" comes
    // before the number 1, although 9 is larger. Numbers that differ by only 0.0000000001 count as
    // equal. NaN equals itself and comes before negative infinity, so it has a fixed place in the
    // order.
    struct Row {
        const char* what;
        VJSONValue left, right;
        CompareResult result;
    } rows[] = {
        {"null undefined", VJSONValue(JSON_null), VJSONValue(JSON_undefined), CR_EQUAL},
        {"false true", VJSONValue(JSON_false), VJSONValue(JSON_true), CR_SMALLER},
        {"string number", VJSONValue(VString("9")), VJSONValue(1.0), CR_SMALLER},
        {"number string", VJSONValue(1.0), VJSONValue(VString("9")), CR_BIGGER},
        {"numbers", VJSONValue(1.0), VJSONValue(2.0), CR_SMALLER},
        {"numbers within tolerance", VJSONValue(1.0), VJSONValue(1.0000000001), CR_EQUAL},
        {"NaN NaN", VJSONValue(nan), VJSONValue(nan), CR_EQUAL},
        {"NaN below numbers", VJSONValue(nan), VJSONValue(-HUGE_VAL), CR_SMALLER},
        {"strings", VJSONValue(VString("a")), VJSONValue(VString("b")), CR_SMALLER},
        {"dates", d1, d2, CR_BIGGER},
        {"undefined undefined", VJSONValue(), VJSONValue(), CR_EQUAL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.left.CompareTo(row.right, options), row.result);
    }
    // DeepEqualTo is stricter about kinds than CompareTo, which calls null and undefined equal in
    // the table above.
    EXPECT_FALSE(VJSONValue(JSON_null).DeepEqualTo(VJSONValue(JSON_undefined), options));
    EXPECT_TRUE(VJSONValue(VString("x")).DeepEqualTo(VJSONValue(VString("x")), options));
}

TEST(VJSONValue, CreateVValue)
{
    // The result is owned by the caller, hence the unique_ptr. Each cast checks the concrete class
    // first, because the getters alone would also accept a value of another class that converts.
    std::unique_ptr<VValueSingle> value(VJSONValue(JSON_true).CreateVValue(false));
    ASSERT_NE(dynamic_cast<VBoolean*>(value.get()), nullptr);
    EXPECT_TRUE(value->GetBoolean());
    value.reset(VJSONValue(2.5).CreateVValue(false));
    ASSERT_NE(dynamic_cast<VReal*>(value.get()), nullptr);
    EXPECT_EQ(value->GetReal(), 2.5);
    value.reset(VJSONValue(VString("abc")).CreateVValue(false));
    ASSERT_NE(dynamic_cast<VString*>(value.get()), nullptr);
    EXPECT_EQ(to_string(*static_cast<VString*>(value.get())), "abc");
    VJSONValue date;
    date.SetDate(2024, 2, 29);
    value.reset(date.CreateVValue(false));
    ASSERT_NE(dynamic_cast<VTime*>(value.get()), nullptr);
    // The time parts start at 1 so that they must be overwritten with zeros. A date becomes
    // midnight UTC, and the sum is then exactly 20240229.
    int16 y = 0, m = 0, d = 0, h = 1, mi = 1, s = 1, ms = 1;
    static_cast<VTime*>(value.get())->GetUTCTime(y, m, d, h, mi, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d + h + mi + s + ms, 20240229);

    // With true, a container becomes a string of four characters whose last one tells the kinds
    // apart, 2 for an array and 1 for an object. With false it becomes a null value.
    value.reset(VJSONValue(JSON_array).CreateVValue(true));
    auto* marker = dynamic_cast<VString*>(value.get());
    ASSERT_NE(marker, nullptr);
    // The length is asserted before the fourth character is read through the raw pointer.
    ASSERT_EQ(marker->GetLength(), 4);
    EXPECT_EQ(marker->GetCPointer()[3], 2);
    value.reset(VJSONValue(JSON_object).CreateVValue(true));
    EXPECT_EQ(static_cast<VString*>(value.get())->GetCPointer()[3], 1);
    value.reset(VJSONValue(JSON_array).CreateVValue(false));
    EXPECT_TRUE(value->IsNull());
    value.reset(VJSONValue(JSON_null).CreateVValue(true));
    // The flag matters only for containers here: a JSON null gives a null value even when it is
    // true.
    EXPECT_TRUE(value->IsNull());
}

TEST(VJSONValue, AnArrayWithinItselfGivesAnError)
{
    StErrorContextInstaller errors(false, true);
    VJSONValue value(JSON_array);
    value.GetArray()->Push(VJSONValue(1.0));
    // The pushed value shares the array it is put into, so the array now contains itself.
    value.GetArray()->Push(value);
    VString text("before");
    // Building the text would go round forever, so the repeated visit has to be noticed and
    // returned as an error.
    EXPECT_EQ(value.GetString(text), VE_JSON_CIRCULAR);
    // The array holds a reference to itself, so its count could not fall to zero when the value
    // goes away. Emptying it breaks that circle and lets it be freed.
    value.GetArray()->Clear();
}

}  // namespace
}  // namespace vemo
