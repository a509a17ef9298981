#include "toolbox/json/VJSONVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VVectorData.h"

namespace vemo {
namespace {

VJSONVector* Make(std::vector<double> values)
{
    return new VJSONVector(std::move(values));
}

TEST(VJSONVector, Similarities)
{
    constexpr double kBig = 1e200;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        std::vector<double> a;
        std::vector<double> b;
        double distance;
        double dot;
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
        double result = -7;
        ASSERT_EQ(a->EuclideanDistance(b.Get(), result), VE_OK) << row.what;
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
    EXPECT_TRUE(VVectorData::DoCosineSimilarity(*a12->GetData(), *a24->GetData(), cosine));
    EXPECT_EQ(cosine, 10 / std::sqrt(20.0 * 5.0));
    // Sums in element order, one addition per element.
    const std::vector<double> a = {1e16, 1, -1e16, 1};
    const std::vector<double> ones = {1, 1, 1, 1};
    EXPECT_EQ(VVectorData::DotProduct(a.data(), ones.data(), 4), 1.0);
}

TEST(VJSONVector, LengthsMustMatch)
{
    VRefPtr<VJSONVector> empty(Make({}));
    VRefPtr<VJSONVector> two(Make({1, 2}));
    StErrorContextInstaller errors(false, true);
    double result = 9;
    EXPECT_EQ(empty->DotSimilarity(two.Get(), result), VE_INVALID_PARAMETER);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(two->CosineSimilarity(nullptr, result), VE_INVALID_PARAMETER);
    EXPECT_EQ(two->EuclideanDistance(empty.Get(), result), VE_INVALID_PARAMETER);
    EXPECT_FALSE(VVectorData::DoDotProduct(*empty->GetData(), *two->GetData(), result));
}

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
        StErrorContextInstaller errors(false, true);
        std::vector<double> values;
        EXPECT_EQ(VJSONVector::ValuesFromArray(array.GetArray(), values), row.error) << row.text;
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
    EXPECT_FALSE(vector->GetNamedProperty(VString("size"), value));
    EXPECT_EQ(vector->GetElementAt(0, value), VE_OK);
    EXPECT_EQ(value.GetNumber(), 1.5);
    {
        StErrorContextInstaller errors(false, true);
        EXPECT_EQ(vector->GetElementAt(3, value), MakeVError(kSIGNATURE_OSRT, -10713));
        EXPECT_EQ(VJSONVector::RefuseChange(), MakeVError(kSIGNATURE_OSRT, -10702));
    }
    VString text;
    vector->GetDescription(text);
    EXPECT_EQ(to_string(text), "Vector, length: 3");
    VJSONVector::GetStringifiedText(text);
    EXPECT_EQ(to_string(text), "\"[object Vector]\"");

    // Clones share the values; collections are new each time.
    VRefPtr<VJSONVector> clone(vector->CloneData());
    EXPECT_EQ(clone->GetData(), vector->GetData());
    VJSONValue first;
    VJSONValue second;
    ASSERT_EQ(vector->ToArray(first), VE_OK);
    ASSERT_EQ(vector->ToArray(second), VE_OK);
    EXPECT_EQ(test::JSONText(first), "[1.5,2,3]");
    EXPECT_NE(first.GetArray(), second.GetArray());
    first.GetArray()->SetAt(0, VJSONValue(9.0), false);
    EXPECT_EQ(vector->GetElementAt(0, value), VE_OK);
    EXPECT_EQ(value.GetNumber(), 1.5);
}

TEST(VJSONVector, Payload)
{
    VRefPtr<VJSONVector> vector(Make({1, -2.5}));
    VMemoryBuffer<> buffer;
    ASSERT_EQ(vector->WritePayload(buffer), VE_OK);
    ASSERT_EQ(buffer.GetDataSize(), 24u);
    const auto* bytes = static_cast<const uint8*>(buffer.GetDataPtr());
    int64 count = 0;
    std::memcpy(&count, bytes, sizeof(count));
    EXPECT_EQ(count, 16);

    VError error = VE_UNKNOWN_ERROR;
    VRefPtr<VJSONVector> read(VJSONVector::CreateFromPayload(bytes + 8, 16, &error));
    EXPECT_EQ(error, VE_OK);
    EXPECT_EQ(read->GetData()->GetValues(), (std::vector<double>{1, -2.5}));
    VRefPtr<VJSONVector> empty(VJSONVector::CreateFromPayload(nullptr, 0, &error));
    EXPECT_EQ(error, VE_OK);
    EXPECT_EQ(empty->GetLength(), 0u);
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(VJSONVector::CreateFromPayload(bytes, 12, &error), nullptr);
    EXPECT_EQ(error, VE_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vemo
