/*
 * Checks a vector of doubles at several levels: the bare arithmetic on its values, the C++ object
 * that wraps them, and the class reached by name through CallMember, with "new" and the member
 * functions. Small helpers turn number lists or JSON text into vectors, and tables of inputs drive
 * the comparisons. The rules pinned down are that two operands need equal lengths, that a vector
 * can't be changed once made, and that clones share one data holder while arrays made from a
 * vector stand apart. Calls expected to raise an error run under a StErrorContextInstaller, since
 * some of them report the error code only there.
 */
#include "toolbox/json/VJSONVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/json/JSONMemberCall.h"
#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONClass.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONFunctionContext.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONWriter.h"
#include "toolbox/json/VStorageLocker.h"
#include "toolbox/json/VVectorData.h"

namespace vemo {
namespace {

// Takes the list by value and moves it on, so a table row is copied once and a braced list not at
// all. The new object is returned bare; each caller puts it in a VRefPtr at once, which then holds
// it.
VJSONVector* Make(std::vector<double> values)
{
    return new VJSONVector(std::move(values));
}

// Runs the three measures on each row through the object, then calls VVectorData directly for two
// rounding rules that need exact comparison.
TEST(VJSONVector, Similarities)
{
    // 1e200 squared is 1e400, past the largest double of about 1.8e308, so a plain sum of squares
    // over these elements becomes infinite.
    constexpr double kBig = 1e200;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        std::vector<double> a;
        std::vector<double> b;
        // For {3, 4} against {0, 0} this is √(9 + 16) = 5.
        double distance;
        // Only the distance and the cosine are kept from overflowing. For the large parallel row
        // the dot product is 2e400 + 8e400 and must be infinity, while the cosine of the same two
        // vectors is still 1.
        double dot;
        // A vector of length zero has no direction and would mean dividing by zero; the expected
        // answer is 0, also for two empty vectors.
        double cosine;
    } rows[] = {
        {"3,4 against 0,0", {3, 4}, {0, 0}, 5, 0, 0},
        {"same direction", {1, 0}, {1, 0}, 0, 1, 1},
        {"opposite", {1, 0}, {-1, 0}, 2, -1, -1},
        {"parallel", {1, 2}, {2, 4}, std::sqrt(5.0), 10, 1},
        {"empty", {}, {}, 0, 0, 0},
        // Squares past the double range: rescaled, not infinite nor NaN.
        {"large parallel", {kBig, 2 * kBig}, {2 * kBig, 4 * kBig}, std::sqrt(5.0) * kBig, kInf, 1},
        {"large opposite", {kBig, 0}, {-kBig, 0}, 2 * kBig, -kInf, -1},
        {"large orthogonal", {kBig, 0}, {0, kBig}, std::sqrt(2.0) * kBig, 0, 0},
    };
    for (const auto& row : rows) {
        VRefPtr<VJSONVector> a(Make(row.a));
        VRefPtr<VJSONVector> b(Make(row.b));
        // No row expects a distance of -7, so a call that reports success without writing its
        // result fails the first comparison.
        double result = -7;
        ASSERT_EQ(a->EuclideanDistance(b.Get(), result), VE_OK) << row.what;
        // Allows a few units in the last place, as rescaling large elements can round. The dot
        // product and the cosine below must match exactly, and exact comparison also works for the
        // infinities.
        EXPECT_DOUBLE_EQ(result, row.distance) << row.what;
        ASSERT_EQ(a->DotSimilarity(b.Get(), result), VE_OK) << row.what;
        EXPECT_EQ(result, row.dot) << row.what;
        ASSERT_EQ(a->CosineSimilarity(b.Get(), result), VE_OK) << row.what;
        EXPECT_EQ(result, row.cosine) << row.what;
    }
    // 10 / √(20 × 5) exactly: one square root of the product.
    VRefPtr<VJSONVector> a12(Make({1, 2}));
    VRefPtr<VJSONVector> a24(Make({2, 4}));
    double cosine = 0;
    // The squared lengths are 5 and 20. Taking two roots and multiplying them rounds three times
    // and can miss 10 by a little, which the exact comparison on the next line would catch.
    EXPECT_TRUE(VVectorData::DoCosineSimilarity(*a12->GetData(), *a24->GetData(), cosine));
    EXPECT_EQ(cosine, 10 / std::sqrt(20.0 * 5.0));
    // Sums in element order, one addition per element.
    const std::vector<double> a = {1e16, 1, -1e16, 1};
    const std::vector<double> ones = {1, 1, 1, 1};
    // 1e16 + 1 rounds back to 1e16, because doubles of that size are 2 apart; subtracting 1e16
    // leaves 0 and the last element makes it 1. Adding the elements in pairs, or in another order,
    // could give 2 instead.
    EXPECT_EQ(VVectorData::DotProduct(a.data(), ones.data(), 4), 1.0);
}

// Vectors of unequal length are refused rather than compared over the shorter one, even when one
// of them is empty.
TEST(VJSONVector, LengthsMustMatch)
{
    VRefPtr<VJSONVector> empty(Make({}));
    VRefPtr<VJSONVector> two(Make({1, 2}));
    StErrorContextInstaller errors(false, true);
    double result = 9;
    EXPECT_EQ(empty->DotSimilarity(two.Get(), result), VE_INVALID_PARAMETER);
    // A refused call still writes its result: the 9 set above must have become 0.
    EXPECT_EQ(result, 0);
    // A null operand is reported as a bad parameter, the same error as a wrong length.
    EXPECT_EQ(two->CosineSimilarity(nullptr, result), VE_INVALID_PARAMETER);
    EXPECT_EQ(two->EuclideanDistance(empty.Get(), result), VE_INVALID_PARAMETER);
    // The function on the data holders has no error code to return; it answers false for the same
    // mismatch.
    EXPECT_FALSE(VVectorData::DoDotProduct(*empty->GetData(), *two->GetData(), result));
}

// Elements must already be numbers: neither the string "2" nor null is converted, and one such
// element refuses the whole array.
TEST(VJSONVector, MadeFromArrays)
{
    const struct {
        const char* text;
        VError error;
        std::vector<double> values;
    } rows[] = {
        {"[1, 2.5, -3]", VE_OK, {1, 2.5, -3}},
        {"[]", VE_OK, {}},
        {"[1, \"2\"]", VE_INVALID_PARAMETER, {}},
        {"[null]", VE_INVALID_PARAMETER, {}},
    };
    for (const auto& row : rows) {
        VJSONValue array;
        ASSERT_EQ(VJSONImporter::ParseString(VString(row.text), array, 0x3), VE_OK) << row.text;
        // Installed after the parse and anew for each row, so it covers just the conversion under
        // test and no row sees an error of the row before.
        StErrorContextInstaller errors(false, true);
        std::vector<double> values;
        EXPECT_EQ(VJSONVector::ValuesFromArray(array.GetArray(), values), row.error) << row.text;
        // What the output holds after a refusal is left open; only the error code counts then.
        if (row.error == VE_OK) {
            EXPECT_EQ(values, row.values) << row.text;
        }
    }
    StErrorContextInstaller errors(false, true);
    std::vector<double> values;
    EXPECT_EQ(VJSONVector::ValuesFromArray(nullptr, values), VE_INVALID_PARAMETER);
}

TEST(VJSONVector, PropertiesAndTexts)
{
    VRefPtr<VJSONVector> vector(Make({1.5, 2, 3}));
    VJSONValue value;
    ASSERT_TRUE(vector->GetNamedProperty(VString("length"), value));
    EXPECT_EQ(value.GetNumber(), 3);
    // An unknown name is answered with false, not with an error, so no error context is needed
    // here.
    EXPECT_FALSE(vector->GetNamedProperty(VString("size"), value));
    EXPECT_EQ(vector->GetElementAt(0, value), VE_OK);
    EXPECT_EQ(value.GetNumber(), 1.5);
    {
        StErrorContextInstaller errors(false, true);
        // Valid indexes run from 0 to length - 1. Index 3 equals the length, so it is the first
        // one refused.
        EXPECT_EQ(vector->GetElementAt(3, value), MakeVError(kSIGNATURE_OSRT, -10713));
        EXPECT_EQ(VJSONVector::RefuseChange(), MakeVError(kSIGNATURE_OSRT, -10702));
    }
    VString text;
    vector->GetDescription(text);
    EXPECT_EQ(to_string(text), "Vector, length: 3");
    // Called without a vector, so the text can't depend on the values. The quotes are part of it,
    // which makes it a finished JSON string.
    VJSONVector::GetStringifiedText(text);
    EXPECT_EQ(to_string(text), "\"[object Vector]\"");

    // Clones share the values; collections are new each time.
    VRefPtr<VJSONVector> clone(vector->CloneData());
    // Compares the data holders themselves, not the numbers in them: a clone with its own copy of
    // equal values would fail.
    EXPECT_EQ(clone->GetData(), vector->GetData());
    VJSONValue first;
    VJSONValue second;
    ASSERT_EQ(vector->ToArray(first), VE_OK);
    ASSERT_EQ(vector->ToArray(second), VE_OK);
    EXPECT_EQ(test::JSONText(first), "[1.5,2,3]");
    EXPECT_NE(first.GetArray(), second.GetArray());
    // Writes into the returned array and then reads the vector again. Had ToArray handed out the
    // vector's own storage, element 0 would now be 9.
    first.GetArray()->SetAt(0, VJSONValue(9.0), false);
    EXPECT_EQ(vector->GetElementAt(0, value), VE_OK);
    EXPECT_EQ(value.GetNumber(), 1.5);
}

// Follows the values out to bytes and back. The written form is an 8-byte size followed by the
// doubles, while the reader takes only the bytes of the doubles and gets their size as a
// parameter.
TEST(VJSONVector, Payload)
{
    VRefPtr<VJSONVector> vector(Make({1, -2.5}));
    VMemoryBuffer<> buffer;
    ASSERT_EQ(vector->WritePayload(buffer), VE_OK);
    // 8 bytes of size plus 2 × 8 bytes of values. It has to be an ASSERT, as the lines below read
    // from the buffer.
    ASSERT_EQ(buffer.GetDataSize(), 24u);
    const auto* bytes = static_cast<const uint8*>(buffer.GetDataPtr());
    int64 count = 0;
    std::memcpy(&count, bytes, sizeof(count));
    // The prefix counts bytes, not elements: two doubles give 16.
    EXPECT_EQ(count, 16);

    VError error = VE_UNKNOWN_ERROR;
    // Starts 8 bytes in, to skip the prefix. The error is preset to a failure, so success must be
    // written explicitly.
    VRefPtr<VJSONVector> read(VJSONVector::CreateFromPayload(bytes + 8, 16, &error));
    EXPECT_EQ(error, VE_OK);
    EXPECT_EQ(read->GetData()->GetValues(), (std::vector<double>{1, -2.5}));
    // No bytes at all is a valid payload and gives an empty vector; the null pointer is accepted
    // because the size is 0.
    VRefPtr<VJSONVector> empty(VJSONVector::CreateFromPayload(nullptr, 0, &error));
    EXPECT_EQ(error, VE_OK);
    EXPECT_EQ(empty->GetLength(), 0u);
    StErrorContextInstaller errors(false, true);
    // 12 bytes are one and a half doubles. The size has to be a multiple of 8.
    EXPECT_EQ(VJSONVector::CreateFromPayload(bytes, 12, &error), nullptr);
    EXPECT_EQ(error, VE_INVALID_PARAMETER);
}

using test::CallMember;

VJSONValue Collection(const char* text)
{
    VJSONValue value;
    // A text that doesn't parse is recorded as a failure with the text itself, and the test goes
    // on with whatever value is left.
    EXPECT_EQ(VJSONImporter::ParseString(VString(text), value, 0x3), VE_OK) << text;
    return value;
}

// "new" on the class "Vector" with the parameters; null when it made none.
VRefPtr<VJSONObject> New(std::vector<VJSONValue> parameters)
{
    VRefPtr<VJSONObject> classObject = VJSONVector::GetClass();
    VJSONValue result;
    // The status is expected to be "done" for refused parameters too. A refusal shows as a null
    // object plus an error in the caller's context, not as a failed status.
    EXPECT_EQ(CallMember(classObject.Get(), "new", std::move(parameters), result), eJSONStatusDone);
    // The local value gives up its reference when the function returns, so the object is retained
    // and that reference passes to the VRefPtr.
    return VRefPtr<VJSONObject>(result.RetainObject());
}

TEST(VJSONVector, NewOnTheClass)
{
    VRefPtr<VJSONObject> classObject = VJSONVector::GetClass();
    ASSERT_TRUE(classObject);
    // The store must give the very object that GetClass returns; a second class object of the same
    // name would break the identity checks on instances below.
    EXPECT_EQ(VJSONClassStore::GetProcessClassStore()->GetClassObject(VString("Vector"), false), classObject);
    // No superclass given: "Object".
    const VJSONClass* jsonClass = VJSONClass::FromClassObject(classObject.Get());
    ASSERT_NE(jsonClass, nullptr);
    ASSERT_NE(jsonClass->GetSuperclass(), nullptr);
    EXPECT_EQ(to_string(jsonClass->GetSuperclass()->GetName()), "Object");

    VRefPtr<VJSONObject> vector = New({Collection("[3, 4, 5.5]")});
    ASSERT_TRUE(vector);
    EXPECT_EQ(vector->GetClassObject(), classObject.Get());
    EXPECT_EQ(VJSONVector::CastJSONObject(vector.Get())->GetData()->GetValues(), (std::vector<double>{3, 4, 5.5}));
    VRefPtr<VJSONObject> empty = New({Collection("[]")});
    ASSERT_TRUE(empty);
    EXPECT_EQ(VJSONVector::CastJSONObject(empty.Get())->GetLength(), 0u);

    // "new" takes exactly one parameter, which must be an array of numbers. A single number isn't
    // taken as a vector of one element.
    const struct {
        const char* what;
        std::vector<VJSONValue> parameters;
    } refused[] = {
        {"a string element", {Collection("[1, \"2\"]")}},
        {"no parameter", {}},
        {"two parameters", {Collection("[1]"), Collection("[2]")}},
        {"an object", {VJSONValue(JSON_object)}},
        {"a number", {VJSONValue(1.0)}},
    };
    for (const auto& row : refused) {
        StErrorContextInstaller errors(false, true);
        // The row is const, so its parameters are copied into New and the table stays intact when
        // New moves them on.
        EXPECT_FALSE(New(row.parameters)) << row.what;
        EXPECT_EQ(errors.GetLastError(), VE_INVALID_PARAMETER) << row.what;
    }
}

// Calls the measures by name with vectors made by "new", so that passing the parameter and
// returning the number are covered as well as the arithmetic.
TEST(VJSONVector, MemberFunctions)
{
    const struct {
        const char* a;
        const char* b;
        double distance;
        double dot;
        double cosine;
    } rows[] = {
        {"[3, 4]", "[0, 0]", 5, 0, 0},
        {"[1, 0]", "[1, 0]", 0, 1, 1},
        {"[1, 0]", "[-1, 0]", 2, -1, -1},
        {"[1, 2]", "[2, 4]", std::sqrt(5.0), 10, 10 / std::sqrt(20.0 * 5.0)},
        {"[]", "[]", 0, 0, 0},
    };
    for (const auto& row : rows) {
        VRefPtr<VJSONObject> a = New({Collection(row.a)});
        VRefPtr<VJSONObject> b = New({Collection(row.b)});
        ASSERT_TRUE(a && b) << row.a << " " << row.b;
        const struct {
            const char* function;
            double expected;
        } calls[] = {{"euclideanDistance", row.distance}, {"dotSimilarity", row.dot}, {"cosineSimilarity", row.cosine}};
        for (const auto& call : calls) {
            VJSONValue result;
            EXPECT_EQ(CallMember(a.Get(), call.function, {VJSONValue(b.Get())}, result), eJSONStatusDone)
                << call.function << " " << row.a << " " << row.b;
            // Checked apart from the value, because rows that expect 0 might otherwise pass on a
            // result that is no number.
            EXPECT_TRUE(result.IsNumber()) << call.function;
            EXPECT_EQ(result.GetNumber(), call.expected) << call.function << " " << row.a << " " << row.b;
        }
    }

    // "toCollection" gives a new array each time, apart from the vector.
    VRefPtr<VJSONObject> vector = New({Collection("[1.5, 2, 3]")});
    VJSONValue first;
    VJSONValue second;
    ASSERT_EQ(CallMember(vector.Get(), "toCollection", {}, first), eJSONStatusDone);
    ASSERT_EQ(CallMember(vector.Get(), "toCollection", {}, second), eJSONStatusDone);
    EXPECT_EQ(test::JSONText(first), "[1.5,2,3]");
    ASSERT_TRUE(first.IsArray() && second.IsArray());
    EXPECT_NE(first.GetArray(), second.GetArray());
    first.GetArray()->SetAt(0, VJSONValue(9.0), false);
    // Read through the general access by index, which must still see 1.5 after the array was
    // changed to 9.
    EXPECT_EQ(vector->GetPropertyByIndex(0).GetNumber(), 1.5);
}

TEST(VJSONVector, MemberFunctionsRefuseWhatIsNoVectorOfTheSameLength)
{
    VRefPtr<VJSONObject> two = New({Collection("[1, 2]")});
    VRefPtr<VJSONObject> other = New({Collection("[3, 4]")});
    VRefPtr<VJSONObject> empty = New({Collection("[]")});
    VRefPtr<VJSONObject> plain(new VJSONObject());
    const struct {
        const char* what;
        // A bare pointer: the four references above keep the objects alive for as long as the
        // table is used.
        VJSONObject* self;
        const char* function;
        std::vector<VJSONValue> parameters;
    } rows[] = {
        {"other length", two.Get(), "dotSimilarity", {VJSONValue(empty.Get())}},
        {"empty against two", empty.Get(), "cosineSimilarity", {VJSONValue(two.Get())}},
        {"no parameter", two.Get(), "euclideanDistance", {}},
        {"two parameters", two.Get(), "euclideanDistance", {VJSONValue(other.Get()), VJSONValue(other.Get())}},
        {"plain object", two.Get(), "cosineSimilarity", {VJSONValue(plain.Get())}},
        {"an array", two.Get(), "dotSimilarity", {Collection("[3, 4]")}},
        {"collection with a parameter", two.Get(), "toCollection", {VJSONValue(1.0)}},
    };
    for (const auto& row : rows) {
        StErrorContextInstaller errors(false, true);
        VJSONValue result;
        // Here a refusal is a failed status, unlike "new" on the class, which reports "done" with
        // no object. The error code is the same for both.
        EXPECT_EQ(CallMember(row.self, row.function, row.parameters, result), eJSONStatusFailed) << row.what;
        EXPECT_EQ(errors.GetLastError(), VE_INVALID_PARAMETER) << row.what;
    }
    // On a this that is no vector.
    StErrorContextInstaller errors(false, true);
    std::vector<VJSONValue> parameters = {VJSONValue(two.Get())};
    // The plain object has no such function to look up by name, so the static function is called
    // directly, with a context built around that object. The parameters go in by address and must
    // outlive the context.
    VJSONFunctionContext context(plain.Get(), nullptr, &parameters, nullptr, nullptr);
    EXPECT_EQ(VJSONVector::do_dotSimilarity(nullptr, &context), eJSONStatusFailed);
    EXPECT_EQ(errors.GetLastError(), VE_INVALID_PARAMETER);
}

TEST(VJSONVector, ObjectsAreReadOnlyAndShareTheirValues)
{
    VRefPtr<VJSONObject> vector(VJSONVector::Create({1, 2, 3}));
    // A vector made from C++ has the same class object as one made by "new".
    EXPECT_EQ(vector->GetClassObject(), VJSONVector::GetClass().Get());
    EXPECT_EQ(vector->GetProperty(VString("length")).GetNumber(), 3);
    EXPECT_EQ(vector->GetCountPropertiesByIndex(), 3u);
    EXPECT_EQ(vector->GetPropertyByIndex(2).GetNumber(), 3);
    EXPECT_TRUE(vector->GetProperty(VString("euclideanDistance")).IsObject());  // through the class
    {
        StErrorContextInstaller errors(false, true);
        // Preset to "done", so the failed access has to change it.
        EJSONStatus status = eJSONStatusDone;
        vector->GetPropertyByIndex(3, &status);
        EXPECT_EQ(status, eJSONStatusFailed);
        EXPECT_EQ(errors.GetLastError(), MakeVError(kSIGNATURE_OSRT, -10713));
    }
    {
        StErrorContextInstaller errors(false, true);
        EXPECT_FALSE(vector->SetProperty(VString("length"), VJSONValue(7.0)));
        EXPECT_EQ(errors.GetLastError(), VE_JSON_READ_ONLY_PROPERTY);
    }
    {
        StErrorContextInstaller errors(false, true);
        // The call's result isn't looked at: the refusal is read from the error context, and the
        // length is read again to see that nothing was removed.
        vector->RemoveProperty(VString("length"));
        EXPECT_EQ(errors.GetLastError(), VE_JSON_READ_ONLY_PROPERTY);
        EXPECT_EQ(vector->GetProperty(VString("length")).GetNumber(), 3);
    }
    VString text;
    vector->GetDescription(text, false);
    EXPECT_EQ(to_string(text), "Vector, length: 3");
    // Shared containers may hold it.
    EXPECT_TRUE(vector->IsShared());

    // A clone is a new vector object over the same values.
    VJSONValue copy;
    VJSONCloner cloner;
    ASSERT_EQ(cloner.CloneObject(vector.Get(), copy), VE_OK);
    ASSERT_TRUE(copy.IsObject());
    EXPECT_NE(copy.GetObject(), vector.Get());
    EXPECT_EQ(copy.GetObject()->GetClassObject(), vector->GetClassObject());
    // The lines below dereference the cast, so the test must stop here if the copy is no vector.
    ASSERT_NE(VJSONVector::CastJSONObject(copy.GetObject()), nullptr);
    EXPECT_EQ(VJSONVector::CastJSONObject(copy.GetObject())->GetData(),
              VJSONVector::CastJSONObject(vector.Get())->GetData());
    EXPECT_FALSE(copy.GetObject()->GetStorageLocker());

    // Its text is the JSON string "[object Vector]".
    VJSONValue holder(JSON_object);
    holder.SetProperty(VString("v"), VJSONValue(vector.Get()));
    ASSERT_EQ(holder.Stringify(text, 0), VE_OK);
    const std::string written = to_string(text);
    // Compares from the first colon on, so only the vector's text and the closing brace matter,
    // not how the name before them is written.
    EXPECT_EQ(written.substr(written.find(':')), ":\"[object Vector]\"}") << written;
}

}  // namespace
}  // namespace vemo
