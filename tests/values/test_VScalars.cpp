// The scalar values: booleans, bytes, words, longs, long8s and reals. Their
// conversions between kinds, comparisons (reals with a tolerance), packed,
// stream, text and JSON forms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VByte.h"
#include "toolbox/values/VCompareOptions.h"
#include "toolbox/values/VEmpty.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VWord.h"
#include "tests/support/ValueStreams.h"

namespace vemo {
namespace {

// NaN compares unequal to itself, so an EXPECT_EQ between two NaNs would fail. The tests therefore
// check NaN through the integers, order results and texts it leads to.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Several tests loop over this list, so a kind added here must accept FromLong(1), have a stream
// form of known width and turn into a JSON number. The boolean is already treated apart in the
// JSON test.
constexpr ValueKind kScalarKinds[] = {VK_BOOLEAN, VK_BYTE, VK_WORD, VK_LONG, VK_LONG8, VK_REAL};

// The caller owns the result, and IsVValueSingle() serves as the downcast. A null from the factory
// is passed on as an empty pointer. Only the first test asserts on that; the others dereference at
// once, so they must pass a kind the factory knows.
std::unique_ptr<VValueSingle> Make(ValueKind kind)
{
    VValue* value = VValue::NewValueFromValueKind(kind);
    return std::unique_ptr<VValueSingle>(value == nullptr ? nullptr : value->IsVValueSingle());
}

std::string Text(const VString& text)
{
    return to_string(text);
}

// The string's number conversions are needed by the text forms.
bool StringHasNumbers()
{
    // The number 12 has two digits, so a working FromLong leaves a text of length 2. If the text
    // stayed empty, the length would be 0 and the tests that depend on it would be skipped.
    VString text;
    text.FromLong(12);
    return text.GetLength() == 2;
}

// GTEST_SKIP returns from the enclosing function, so this has to stand directly in a test body,
// ahead of the checks it guards. Inside a helper it would leave the helper only. The do/while
// wrapper makes the macro one statement that takes a semicolon.
#define REQUIRE_STRING_NUMBERS()                                     \
    do {                                                             \
        if (!StringHasNumbers())                                     \
            GTEST_SKIP() << "VString has no number conversions yet"; \
    } while (false)

// ---------------------------------------------------------------------------
// Construction, null and dirty flags

TEST(VScalars, EveryKindStartsAtZeroNotNullAndDirty)
{
    for (ValueKind kind : kScalarKinds) {
        auto value = Make(kind);
        ASSERT_NE(value, nullptr) << kind;
        EXPECT_EQ(value->GetValueInfo()->GetKind(), kind);
        EXPECT_FALSE(value->IsNull()) << kind;
        EXPECT_TRUE(value->IsDirty()) << kind;
        EXPECT_EQ(value->GetLong8(), 0) << kind;
        EXPECT_EQ(value->GetReal(), 0.0) << kind;
        EXPECT_TRUE(value->CanBeEvaluated());
        EXPECT_TRUE(value->CanBeStreamed());
    }
}

TEST(VScalars, PointerConstructors)
{
    unsigned char five = 5;
    EXPECT_EQ(VBoolean(&five, false).Get(), 1);  // any non-zero byte is stored as 1
    EXPECT_EQ(VBoolean(&five, true).Get(), 0);
    char minus = -7;
    EXPECT_EQ(VByte(&minus, false).Get(), -7);
    EXPECT_EQ(VByte(nullptr, true).Get(), 0);  // not read with init
    short word = -300;
    EXPECT_EQ(VWord(&word, false).Get(), -300);
    int number = 123456;
    EXPECT_EQ(VLong(&number, false).Get(), 123456);
    // 2^40 does not fit in 32 bits, so a constructor that read or stored too few bytes would give
    // 0 here.
    long long big = 1LL << 40;
    EXPECT_EQ(VLong8(&big, false).Get(), 1LL << 40);
    double real = 2.5;
    EXPECT_EQ(VReal(&real, false).Get(), 2.5);
    EXPECT_EQ(VReal(nullptr, true).Get(), 0.0);
    VLong fromPointer(&number, false);
    EXPECT_FALSE(fromPointer.IsNull());
    EXPECT_TRUE(fromPointer.IsDirty());
}

TEST(VScalars, WritesClearTheNullFlagAndSetTheDirtyBit)
{
    using Write = void (*)(VValueSingle&);
    // The lambdas capture nothing, so they convert to plain function pointers and one table can
    // drive the six kinds. The values are small enough to fit a byte, which keeps range handling
    // out of this test.
    const struct {
        const char* name;
        Write write;
    } writes[] = {
        {"FromBoolean", [](VValueSingle& v) { v.FromBoolean(1); }},
        {"FromByte", [](VValueSingle& v) { v.FromByte(2); }},
        {"FromWord", [](VValueSingle& v) { v.FromWord(3); }},
        {"FromLong", [](VValueSingle& v) { v.FromLong(4); }},
        {"FromLong8", [](VValueSingle& v) { v.FromLong8(5); }},
        {"FromReal", [](VValueSingle& v) { v.FromReal(6.0); }},
        {"Clear", [](VValueSingle& v) { v.Clear(); }},
    };
    for (ValueKind kind : kScalarKinds) {
        for (const auto& row : writes) {
            auto value = Make(kind);
            // Both flags start opposite to what is expected. A new value is already not null and
            // dirty, so without these two lines the checks would pass even if the write touched
            // neither flag.
            value->SetNull(true);
            value->SetDirty(false);
            row.write(*value);
            EXPECT_FALSE(value->IsNull()) << kind << " " << row.name;
            EXPECT_TRUE(value->IsDirty()) << kind << " " << row.name;
        }
    }
}

TEST(VScalars, ClearGivesZeroAndCloneKeepsValueAndNullFlag)
{
    for (ValueKind kind : kScalarKinds) {
        auto value = Make(kind);
        // 1 fits each of the kinds, the boolean included, so the later Clear has a non-zero number
        // to remove.
        value->FromLong(1);
        value->SetNull(true);
        // The source is made clean so that the dirty flag on the clone is known to come from
        // cloning: the null flag is copied, the dirty flag is not.
        value->SetDirty(false);
        std::unique_ptr<VValue> copy(value->Clone());
        auto* single = copy->IsVValueSingle();
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(copy->GetValueInfo()->GetKind(), kind);
        EXPECT_TRUE(copy->IsNull()) << kind;
        EXPECT_TRUE(copy->IsDirty()) << kind;
        value->Clear();
        EXPECT_EQ(value->GetLong(), 0) << kind;
        EXPECT_FALSE(value->IsNull()) << kind;
    }
    // A null value's number survives the null flag.
    VLong8 held(42);
    held.SetNull(true);
    std::unique_ptr<VValue> copy(held.Clone());
    EXPECT_EQ(static_cast<VLong8*>(copy.get())->Get(), 42);
}

TEST(VScalars, FromValueSameKindCopiesValueAndNullFlag)
{
    VWord source(static_cast<int16>(-9));
    source.SetNull(true);
    VWord target;
    // Cleared first so that the check below proves the copy itself marks the target dirty. The
    // number -9 must arrive together with the null flag, not be dropped because of it.
    target.SetDirty(false);
    EXPECT_TRUE(target.FromValueSameKind(&source));
    EXPECT_EQ(target.Get(), -9);
    EXPECT_TRUE(target.IsNull());
    EXPECT_TRUE(target.IsDirty());
    VReal real(1.5);
    VReal other;
    EXPECT_TRUE(other.FromValueSameKind(&real));
    EXPECT_EQ(other.Get(), 1.5);
    EXPECT_FALSE(other.IsNull());
}

// ---------------------------------------------------------------------------
// Conversions

struct GetRow {
    const char* name;
    std::unique_ptr<VValueSingle> value;
    // Expectations are held in wider types and narrowed in the loop to char, int16 and int32
    // before the comparison, so that both sides of EXPECT_EQ have the same width and sign.
    int boolean, byte, word;
    int64 longValue, long8Value;
    double real;
};

TEST(VScalars, GettersOfEveryKind)
{
    // Integers narrow by keeping their low bits: 300 is 256 + 44, so its byte is 44, and 70000 is
    // 65536 + 4464, so its word is 4464. Reals drop the fraction towards zero, so -2.5 gives -2. A
    // real outside the target range gives the smallest integer: 3e9 gives INT32_MIN as a long but
    // still fits a long8. A boolean hands out its stored byte, so 200 stays 200 as a word and
    // reads as -56 as a signed byte.
    const GetRow rows[] = {
        {"boolean 5", std::make_unique<VBoolean>(uint8{5}), 5, 5, 5, 5, 5, 5.0},
        {"boolean 200", std::make_unique<VBoolean>(uint8{200}), 200, -56, 200, 200, 200, 200.0},
        {"byte -1", std::make_unique<VByte>(char(-1)), 1, -1, -1, -1, -1, -1.0},
        {"word 300", std::make_unique<VWord>(int16{300}), 1, 44, 300, 300, 300, 300.0},
        {"word -2", std::make_unique<VWord>(int16{-2}), 1, -2, -2, -2, -2, -2.0},
        {"long 70000", std::make_unique<VLong>(70000), 1, 112, 4464, 70000, 70000, 70000.0},
        {"long -70000", std::make_unique<VLong>(-70000), 1, -112, -4464, -70000, -70000, -70000.0},
        {"long8 2^32+5", std::make_unique<VLong8>((int64{1} << 32) + 5), 1, 5, 5, 5, (int64{1} << 32) + 5,
         4294967301.0},
        {"long8 0", std::make_unique<VLong8>(int64{0}), 0, 0, 0, 0, 0, 0.0},
        {"real 2.5", std::make_unique<VReal>(2.5), 1, 2, 2, 2, 2, 2.5},
        {"real -2.5", std::make_unique<VReal>(-2.5), 1, -2, -2, -2, -2, -2.5},
        {"real 300.7", std::make_unique<VReal>(300.7), 1, 44, 300, 300, 300, 300.7},
        {"real 3e9", std::make_unique<VReal>(3e9), 1, 0, 0, INT32_MIN, 3000000000, 3e9},
        {"real -3e9", std::make_unique<VReal>(-3e9), 1, 0, 0, INT32_MIN, -3000000000, -3e9},
        {"real 1e19", std::make_unique<VReal>(1e19), 1, 0, 0, INT32_MIN, INT64_MIN, 1e19},
        {"real -inf", std::make_unique<VReal>(-kInf), 1, 0, 0, INT32_MIN, INT64_MIN, -kInf},
        {"real 0", std::make_unique<VReal>(0.0), 0, 0, 0, 0, 0, 0.0},
    };
    // The rows own their values through unique_ptr and cannot be copied, so the loop must bind by
    // reference.
    for (const auto& row : rows) {
        const auto& value = row.value;
        EXPECT_EQ(value->GetBoolean(), row.boolean) << row.name;
        EXPECT_EQ(value->GetByte(), static_cast<char>(row.byte)) << row.name;
        EXPECT_EQ(value->GetWord(), static_cast<int16>(row.word)) << row.name;
        EXPECT_EQ(value->GetLong(), static_cast<int32>(row.longValue)) << row.name;
        EXPECT_EQ(value->GetLong8(), row.long8Value) << row.name;
        EXPECT_EQ(value->GetReal(), row.real) << row.name;
        // These kinds carry no time unit, so the milliseconds variant has to agree with the plain
        // getter.
        EXPECT_EQ(value->GetLong8OrMilliSeconds(), value->GetLong8()) << row.name;
    }
    // NaN: true, and the smallest integers.
    VReal nan(kNaN);
    EXPECT_EQ(nan.GetBoolean(), 1);
    EXPECT_EQ(nan.GetLong(), INT32_MIN);
    EXPECT_EQ(nan.GetLong8(), INT64_MIN);
    // The word and byte of NaN are not the smallest of their own ranges. They match the low 16 and
    // low 8 bits of INT32_MIN, which are zero.
    EXPECT_EQ(nan.GetWord(), 0);
    EXPECT_EQ(nan.GetByte(), 0);
}

TEST(VScalars, SettersOfEveryKind)
{
    using Set = void (*)(VValueSingle&);
    // Writing narrows as reading does: FromReal(70000.9) into a word drops the fraction and keeps
    // 70000 - 65536 = 4464. FromReal(1e10) into a byte gives 0, the low 8 bits of INT32_MIN, and
    // not the low bits of 1e10. 2^53 + 1 has no exact double, so the real holds 2^53 after
    // rounding to even.
    const struct {
        const char* name;
        ValueKind kind;
        Set set;
        int64 expected;  // the value read back with GetLong8 (GetBoolean for booleans)
    } rows[] = {
        {"byte FromLong 300", VK_BYTE, [](VValueSingle& v) { v.FromLong(300); }, 44},
        {"byte FromReal -3.9", VK_BYTE, [](VValueSingle& v) { v.FromReal(-3.9); }, -3},
        {"byte FromReal 1e10", VK_BYTE, [](VValueSingle& v) { v.FromReal(1e10); }, 0},
        {"byte FromReal NaN", VK_BYTE, [](VValueSingle& v) { v.FromReal(kNaN); }, 0},
        {"byte FromBoolean 200", VK_BYTE, [](VValueSingle& v) { v.FromBoolean(200); }, -56},
        {"byte FromLong8 2^40+1", VK_BYTE, [](VValueSingle& v) { v.FromLong8((int64{1} << 40) + 1); }, 1},
        {"word FromByte -1", VK_WORD, [](VValueSingle& v) { v.FromByte(-1); }, -1},
        {"word FromBoolean 200", VK_WORD, [](VValueSingle& v) { v.FromBoolean(200); }, 200},
        {"word FromLong 70000", VK_WORD, [](VValueSingle& v) { v.FromLong(70000); }, 4464},
        {"word FromReal 70000.9", VK_WORD, [](VValueSingle& v) { v.FromReal(70000.9); }, 4464},
        {"long FromReal 3e9", VK_LONG, [](VValueSingle& v) { v.FromReal(3e9); }, INT32_MIN},
        {"long FromReal -2.5", VK_LONG, [](VValueSingle& v) { v.FromReal(-2.5); }, -2},
        {"long FromReal inf", VK_LONG, [](VValueSingle& v) { v.FromReal(kInf); }, INT32_MIN},
        {"long FromLong8 2^32+7", VK_LONG, [](VValueSingle& v) { v.FromLong8((int64{1} << 32) + 7); }, 7},
        {"long FromWord -5", VK_LONG, [](VValueSingle& v) { v.FromWord(-5); }, -5},
        {"long8 FromLong -1", VK_LONG8, [](VValueSingle& v) { v.FromLong(-1); }, -1},
        {"long8 FromReal 1e19", VK_LONG8, [](VValueSingle& v) { v.FromReal(1e19); }, INT64_MIN},
        {"long8 FromReal -9.2e18", VK_LONG8, [](VValueSingle& v) { v.FromReal(-9.2e18); }, -9200000000000000000},
        {"long8 FromReal NaN", VK_LONG8, [](VValueSingle& v) { v.FromReal(kNaN); }, INT64_MIN},
        {"boolean FromByte 5", VK_BOOLEAN, [](VValueSingle& v) { v.FromByte(5); }, 5},
        {"boolean FromBoolean 9", VK_BOOLEAN, [](VValueSingle& v) { v.FromBoolean(9); }, 9},
        {"boolean FromWord 256", VK_BOOLEAN, [](VValueSingle& v) { v.FromWord(256); }, 1},
        {"boolean FromLong8 2^40", VK_BOOLEAN, [](VValueSingle& v) { v.FromLong8(int64{1} << 40); }, 1},
        {"boolean FromReal NaN", VK_BOOLEAN, [](VValueSingle& v) { v.FromReal(kNaN); }, 1},
        {"boolean FromReal 0", VK_BOOLEAN, [](VValueSingle& v) { v.FromReal(0.0); }, 0},
        {"real FromLong8 2^53+1", VK_REAL, [](VValueSingle& v) { v.FromLong8((int64{1} << 53) + 1); }, int64{1} << 53},
        {"real FromByte -3", VK_REAL, [](VValueSingle& v) { v.FromByte(-3); }, -3},
    };
    for (const auto& row : rows) {
        auto value = Make(row.kind);
        row.set(*value);
        // A boolean keeps the byte from FromByte and FromBoolean, hence 5 and 9, but wider sources
        // are reduced to 0 or 1. The test for zero must look at the whole number: the low byte of
        // 256 is 0, yet FromWord(256) has to give 1. The same goes for 2^40.
        const int64 got = row.kind == VK_BOOLEAN ? value->GetBoolean() : value->GetLong8();
        EXPECT_EQ(got, row.expected) << row.name;
    }
}

TEST(VScalars, BooleanKeepsTheByteItWasGiven)
{
    VBoolean value;
    value.FromByte(5);
    EXPECT_EQ(value.GetBoolean(), 5);
    // Filled with a value that is neither 0, 1 nor 5, so the check shows that WriteToPtr wrote the
    // byte and reduced the stored 5 to 1 on the way out.
    unsigned char packed = 0xEE;
    value.WriteToPtr(&packed, false, 0);
    EXPECT_EQ(packed, 1);
    VBoolean one(uint8{1});
    // Equality looks at the stored bytes, so 5 and 1 differ although both count as true. Code that
    // wants to know whether two booleans agree in truth cannot use this comparison on bytes other
    // than 0 and 1.
    EXPECT_FALSE(value.EqualToSameKind(&one, false));
    EXPECT_EQ(value.CompareToSameKind(&one, false), CR_BIGGER);
    EXPECT_EQ(one.CompareToSameKind(&value, false), CR_BIGGER);  // both non-zero: the left one wins
    VBoolean zero;
    EXPECT_EQ(zero.CompareToSameKind(&value, false), CR_SMALLER);
    VCompareOptions options;
    EXPECT_EQ(one.CompareToSameKindWithOptions(&value, options), CR_SMALLER);  // by unsigned byte
    // Like the packed form, the JSON form loses the 5: a non-zero byte becomes plain true.
    VJSONValue json;
    value.GetJSONValue(json, 0);
    EXPECT_EQ(json.GetType(), JSON_true);
}

TEST(VScalars, ConvertToEveryOtherKind)
{
    // -70000 is too large for a word or a byte, so the narrowing shows: -70000 + 65536 = -4464 for
    // the word, and the low 8 bits read as -112. The null flag is set to prove that the conversion
    // carries both the number and the flag.
    VLong source(-70000);
    source.SetNull(true);
    const struct {
        ValueKind kind;
        int64 expected;
    } rows[] = {
        {VK_BOOLEAN, 1}, {VK_BYTE, -112}, {VK_WORD, -4464}, {VK_LONG, -70000}, {VK_LONG8, -70000}, {VK_REAL, -70000},
    };
    for (const auto& row : rows) {
        std::unique_ptr<VValue> converted(source.ConvertTo(row.kind));
        // An assertion, not an expectation, because the lines below dereference the result.
        ASSERT_NE(converted, nullptr) << row.kind;
        EXPECT_EQ(converted->GetValueInfo()->GetKind(), row.kind);
        auto* single = converted->IsVValueSingle();
        const int64 got = row.kind == VK_BOOLEAN ? single->GetBoolean() : single->GetLong8();
        EXPECT_EQ(got, row.expected) << row.kind;
        EXPECT_TRUE(converted->IsNull()) << row.kind;
    }
    VReal real(1e10);
    std::unique_ptr<VValue> asByte(real.ConvertTo(VK_BYTE));
    EXPECT_EQ(asByte->IsVValueSingle()->GetByte(), 0);  // low 8 bits of the smallest 32-bit integer
    EXPECT_EQ(real.ConvertTo(200), nullptr);            // not a single value
}

TEST(VScalars, FromValueCopiesTheSourcesNullFlag)
{
    VReal source(300.0);
    source.SetNull(true);
    for (ValueKind kind : kScalarKinds) {
        auto value = Make(kind);
        value->FromValue(source);
        EXPECT_TRUE(value->IsNull()) << kind;
        EXPECT_TRUE(value->IsDirty()) << kind;
    }
    // The null flag does not stop the number from being read: 300 - 256 = 44 is stored, and the
    // byte would be null as well.
    VByte byte;
    byte.FromValue(source);
    EXPECT_EQ(byte.Get(), 44);  // the source's word, low 8 bits
}

// ---------------------------------------------------------------------------
// Comparisons

TEST(VScalars, CompareToAcrossKinds)
{
    // The left kind decides how the right side is read. A word 5 reads 5.9 as 5 and finds it
    // equal, and a long 2 reads 2^32 + 2 as 2. With a long8 on the left the same right side keeps
    // its 64 bits and is bigger. With a real on the left the tolerance applies, so 1.0000001
    // equals 1 while 1.1 does not, and NaN on either side gives smaller.
    const struct {
        const char* name;
        std::unique_ptr<VValueSingle> left;
        std::unique_ptr<VValueSingle> right;
        CompareResult expected;
    } rows[] = {
        {"byte -1 vs long -1", std::make_unique<VByte>(char(-1)), std::make_unique<VLong>(-1), CR_EQUAL},
        {"word 5 vs real 5.9", std::make_unique<VWord>(int16{5}), std::make_unique<VReal>(5.9), CR_EQUAL},
        {"long 2 vs long8 2^32+2", std::make_unique<VLong>(2), std::make_unique<VLong8>((int64{1} << 32) + 2),
         CR_EQUAL},
        {"long8 2 vs long8 2^32+2", std::make_unique<VLong8>(int64{2}), std::make_unique<VLong8>((int64{1} << 32) + 2),
         CR_SMALLER},
        {"long -3 vs byte 4", std::make_unique<VLong>(-3), std::make_unique<VByte>(char(4)), CR_SMALLER},
        {"long 7 vs word 4", std::make_unique<VLong>(7), std::make_unique<VWord>(int16{4}), CR_BIGGER},
        {"real 1 vs long 1", std::make_unique<VReal>(1.0000001), std::make_unique<VLong>(1), CR_EQUAL},
        {"real 1.1 vs long 1", std::make_unique<VReal>(1.1), std::make_unique<VLong>(1), CR_BIGGER},
        {"real NaN vs real NaN", std::make_unique<VReal>(kNaN), std::make_unique<VReal>(kNaN), CR_SMALLER},
        {"real 1 vs real NaN", std::make_unique<VReal>(1.0), std::make_unique<VReal>(kNaN), CR_SMALLER},
        {"boolean 0 vs long 9", std::make_unique<VBoolean>(uint8{0}), std::make_unique<VLong>(9), CR_SMALLER},
        {"boolean 1 vs real 0", std::make_unique<VBoolean>(uint8{1}), std::make_unique<VReal>(0.0), CR_BIGGER},
        {"boolean 1 vs long 1", std::make_unique<VBoolean>(uint8{1}), std::make_unique<VLong>(1), CR_EQUAL},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.left->CompareTo(*row.right, false), row.expected) << row.name;
        // EqualTo gets the opposite flag from CompareTo above, so these rows also state that the
        // flag makes no difference here. NaN against NaN is not equal, in line with its smaller
        // result.
        EXPECT_EQ(row.left->EqualTo(*row.right, true), row.expected == CR_EQUAL) << row.name;
    }
}

TEST(VScalars, SameKindComparisonsAndTheirPackedForms)
{
    // The pairs lie so far apart that their difference overflows the integer kinds. A comparison
    // by subtraction would fail here: as bytes, -100 - 100 = -200 wraps to 56 and looks bigger.
    // The same holds for -30000 and 30000 in 16 bits, and for the long and long8 rows. 9e18 is
    // still below the 64-bit limit of about 9.22e18.
    const struct {
        ValueKind kind;
        double small, big;
    } rows[] = {
        {VK_BYTE, -100, 100},    {VK_WORD, -30000, 30000}, {VK_LONG, -2000000000, 2000000000},
        {VK_LONG8, -9e18, 9e18}, {VK_REAL, -1.5, 1.5},
    };
    VCompareOptions options;
    for (const auto& row : rows) {
        auto a = Make(row.kind);
        auto b = Make(row.kind);
        a->FromReal(row.small);
        b->FromReal(row.big);
        // Eight bytes hold the widest packed scalar, a long8 or a real. From here on the buffer
        // holds the big value, so the packed comparisons below set either value against it.
        unsigned char packed[8] = {};
        b->WriteToPtr(packed, false, 0);
        EXPECT_EQ(a->CompareToSameKind(b.get(), false), CR_SMALLER) << row.kind;
        EXPECT_EQ(b->CompareToSameKind(a.get(), false), CR_BIGGER) << row.kind;
        EXPECT_EQ(a->CompareToSameKindPtr(packed, false), CR_SMALLER) << row.kind;
        // The swapped form puts the packed value on the left, so the same two operands give the
        // opposite answer to the line above.
        EXPECT_EQ(a->Swap_CompareToSameKindPtr(packed, false), CR_BIGGER) << row.kind;
        EXPECT_EQ(a->CompareToSameKindWithOptions(b.get(), options), CR_SMALLER) << row.kind;
        EXPECT_EQ(a->CompareToSameKindPtrWithOptions(packed, options), CR_SMALLER) << row.kind;
        EXPECT_FALSE(a->EqualToSameKind(b.get(), false)) << row.kind;
        EXPECT_TRUE(b->EqualToSameKindPtr(packed, false)) << row.kind;
        EXPECT_TRUE(b->EqualToSameKindPtrWithOptions(packed, options)) << row.kind;
        EXPECT_TRUE(b->EqualToSameKindWithOptions(b.get(), options)) << row.kind;
        // A number has no beginning of its own to match on, so this variant is expected to behave
        // like the full comparison.
        EXPECT_EQ(b->CompareBeginingToSameKind(b.get(), false), CR_EQUAL) << row.kind;
        // The value info compares the packed forms the same way.
        unsigned char packedA[8] = {};
        a->WriteToPtr(packedA, false, 0);
        const VValueInfo* info = a->GetValueInfo();
        EXPECT_EQ(info->CompareTwoPtrToData(packedA, packed, false), CR_SMALLER) << row.kind;
        EXPECT_EQ(info->CompareTwoPtrToDataBegining(packed, packedA, false), CR_BIGGER) << row.kind;
        EXPECT_EQ(info->CompareTwoPtrToDataWithOptions(packed, packed, options), CR_EQUAL) << row.kind;
    }
}

TEST(VScalars, RealsCompareWithATolerance)
{
    VReal one(1.0);
    // The gap of 5e-7 is chosen to lie inside the default tolerance and well outside the 1e-9 set
    // further down.
    VReal close(1.0000005);
    EXPECT_EQ(one.CompareToSameKind(&close, false), CR_EQUAL);
    EXPECT_EQ(one.CompareToSameKind(&close, true), CR_EQUAL);  // the flag does not make it exact
    EXPECT_TRUE(one.EqualToSameKind(&close, false));
    VCompareOptions options;
    EXPECT_EQ(one.CompareToSameKindWithOptions(&close, options), CR_EQUAL);
    // With the tolerance at 1e-9 the gap of 5e-7 counts, so the same pair now orders as smaller
    // and is no longer equal. The tolerance lives in the options object, so calls that take no
    // options keep the default, as the EqualToSameKindPtr check below shows.
    options.SetEpsilon(1e-9);
    EXPECT_EQ(one.CompareToSameKindWithOptions(&close, options), CR_SMALLER);
    EXPECT_FALSE(one.EqualToSameKindWithOptions(&close, options));
    unsigned char packed[8];
    close.WriteToPtr(packed, false, 0);
    EXPECT_EQ(one.CompareToSameKindPtrWithOptions(packed, options), CR_SMALLER);
    EXPECT_TRUE(one.EqualToSameKindPtr(packed, false));
    VReal nan(kNaN);
    // NaN gives smaller from both sides, so this comparison is not a consistent order once NaN is
    // among the values. The value info with options, tested next, does place NaN consistently.
    EXPECT_EQ(nan.CompareToSameKind(&one, false), CR_SMALLER);
    EXPECT_EQ(one.CompareToSameKind(&nan, false), CR_SMALLER);
}

TEST(VScalars, RealInfoOrdersNaNFirstWithOptions)
{
    // The packed form of a real is the double as it lies in memory, so plain doubles can be handed
    // to the info without packing them first.
    const double one = 1.0, close = 1.0000005, nan = kNaN;
    VCompareOptions options;
    const VValueInfo& info = VReal::sInfo;
    EXPECT_EQ(info.CompareTwoPtrToDataWithOptions(&nan, &nan, options), CR_EQUAL);
    EXPECT_EQ(info.CompareTwoPtrToDataWithOptions(&nan, &one, options), CR_SMALLER);
    EXPECT_EQ(info.CompareTwoPtrToDataWithOptions(&one, &nan, options), CR_BIGGER);
    EXPECT_EQ(info.CompareTwoPtrToDataWithOptions(&one, &close, options), CR_EQUAL);
    // The diacritical option, otherwise a matter of text, switches the tolerance off for reals:
    // the pair that was equal one step earlier now orders as smaller.
    options.SetDiacritical(true);
    EXPECT_EQ(info.CompareTwoPtrToDataWithOptions(&one, &close, options), CR_SMALLER);
    // Without options: the tolerance unless exact is asked for.
    EXPECT_EQ(info.CompareTwoPtrToData(&one, &close, false), CR_EQUAL);
    EXPECT_EQ(info.CompareTwoPtrToData(&one, &close, true), CR_SMALLER);
    // Without options NaN is smaller on whichever side it stands. Sorting data that may hold NaN
    // therefore needs the variant with options, where NaN equals itself and comes before the
    // numbers.
    EXPECT_EQ(info.CompareTwoPtrToData(&nan, &one, false), CR_SMALLER);
    EXPECT_EQ(info.CompareTwoPtrToData(&one, &nan, false), CR_SMALLER);
    // The plain scalar info orders without tolerance with options.
    using PlainInfo = VValueInfo_scalar<VReal, VK_REAL, double>;
    const PlainInfo& plain = VReal::sInfo;
    // The qualified call turns off virtual dispatch and runs the base version. Without the
    // qualifier it would reach the real's own info, which calls this pair equal under default
    // options, as checked above.
    EXPECT_EQ(plain.PlainInfo::CompareTwoPtrToDataWithOptions(&one, &close, VCompareOptions()), CR_SMALLER);
}

TEST(VScalars, BooleanInfoComparesBytesWithoutSign)
{
    // The two kinds need opposite readings of the same width. Read as signed, 200 would be -56 and
    // fall below 1; read as unsigned, the byte -1 below would be 255 and rise above 1.
    const unsigned char low = 1, high = 200;
    EXPECT_EQ(VBoolean::sInfo.CompareTwoPtrToData(&high, &low, false), CR_BIGGER);
    const char minus = -1, plus = 1;
    EXPECT_EQ(VByte::sInfo.CompareTwoPtrToData(&minus, &plus, false), CR_SMALLER);
}

// ---------------------------------------------------------------------------
// Packed form

TEST(VScalars, PackedFormRoundTripsThroughTheValueInfo)
{
    // The values are exact both in their kind and as doubles (-0.125 is a power of two, and 1e15
    // is below 2^53), so the round trip can be compared without a tolerance. The boolean uses 1
    // because packing reduces other non-zero bytes to 1.
    const struct {
        ValueKind kind;
        size_t size;
        double value;
    } rows[] = {
        {VK_BOOLEAN, 1, 1},       {VK_BYTE, 1, -5},     {VK_WORD, 2, -1234},
        {VK_LONG, 4, -123456789}, {VK_LONG8, 8, -1e15}, {VK_REAL, 8, -0.125},
    };
    for (const auto& row : rows) {
        auto value = Make(row.kind);
        value->FromReal(row.value);
        uint64 extra = 0;
        EXPECT_EQ(value->GetSpace(extra, 0), row.size) << row.kind;
        unsigned char packed[16] = {};
        void* end = value->WriteToPtr(packed, false, 0);
        // The returned end is what lets a caller put packed values one behind the other, so it
        // must advance by exactly the size that GetSpace reported.
        EXPECT_EQ(static_cast<unsigned char*>(end) - packed, static_cast<ptrdiff_t>(row.size)) << row.kind;
        const VValueInfo* info = value->GetValueInfo();
        EXPECT_EQ(info->GetSizeOfValueDataPtr(packed), row.size);
        EXPECT_EQ(info->GetAvgSpace(), row.size);
        // Loading through the info creates a new value that the caller owns, while loading through
        // a value, further down, refills an existing one.
        std::unique_ptr<VValue> loaded(info->LoadFromPtr(packed, false));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->IsVValueSingle()->GetReal(), row.value) << row.kind;
        EXPECT_FALSE(loaded->IsNull());
        // Loading into an object returns the end and clears the null flag.
        auto target = Make(row.kind);
        target->SetNull(true);
        EXPECT_EQ(target->LoadFromPtr(packed, false), end == nullptr ? nullptr : packed + row.size);
        EXPECT_EQ(target->GetReal(), row.value) << row.kind;
        EXPECT_FALSE(target->IsNull());
        // Swapping twice gives the packed form back.
        unsigned char swapped[16];
        std::memcpy(swapped, packed, sizeof swapped);
        EXPECT_EQ(info->ByteSwapPtr(swapped, true), swapped + row.size);
        // Swapping does nothing to a single byte. For wider kinds the first byte must now be the
        // former last one, which proves that the first call did reverse the bytes; the round trip
        // alone would also pass if neither call did anything.
        if (row.size > 1) {
            EXPECT_EQ(swapped[0], packed[row.size - 1]) << row.kind;
        }
        info->ByteSwapPtr(swapped, false);
        EXPECT_EQ(std::memcmp(swapped, packed, row.size), 0) << row.kind;
    }
    // A packed boolean holding 5 loads as 1 into an object, as it is through the info.
    const unsigned char five = 5;
    VBoolean boolean;
    boolean.LoadFromPtr(&five, false);
    EXPECT_EQ(boolean.Get(), 1);
    std::unique_ptr<VValue> raw(VBoolean::sInfo.LoadFromPtr(&five, false));
    EXPECT_EQ(static_cast<VBoolean*>(raw.get())->Get(), 5);
}

// ---------------------------------------------------------------------------
// Stream form

TEST(VScalars, StreamFormInBothByteOrders)
{
    // Booleans and bytes take a 16-bit word in a stream, though only one byte when packed. The
    // byte -1 is sign-extended to FF FF. The boolean 5 is written as 5, not reduced to 1 as in the
    // packed form.
    const struct {
        const char* name;
        std::unique_ptr<VValueSingle> value;
        std::vector<unsigned char> big;
    } rows[] = {
        {"boolean 5", std::make_unique<VBoolean>(uint8{5}), {0x00, 0x05}},
        {"byte -1", std::make_unique<VByte>(char(-1)), {0xFF, 0xFF}},
        {"byte 3", std::make_unique<VByte>(char(3)), {0x00, 0x03}},
        {"word -2", std::make_unique<VWord>(int16{-2}), {0xFF, 0xFE}},
        {"long 0x01020304", std::make_unique<VLong>(0x01020304), {0x01, 0x02, 0x03, 0x04}},
        {"long8 0x0102030405060708",
         std::make_unique<VLong8>(int64{0x0102030405060708}),
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
        {"real 1.0", std::make_unique<VReal>(1.0), {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(test::WriteValue(*row.value, true), row.big) << row.name;
        // Each value is a single field, so reversing its whole byte sequence gives the
        // little-endian form.
        std::vector<unsigned char> little(row.big.rbegin(), row.big.rend());
        EXPECT_EQ(test::WriteValue(*row.value, false), little) << row.name;
        EXPECT_EQ(row.value->GetStreamSpace(), row.big.size()) << row.name;
        for (bool bigEndian : {false, true}) {
            const std::vector<unsigned char>& bytes = bigEndian ? row.big : little;
            VConstPtrStream stream(bytes.data(), bytes.size());
            if (bigEndian)
                stream.SetBigEndian();
            else
                stream.SetLittleEndian();
            ASSERT_EQ(stream.OpenReading(), VE_OK);
            std::unique_ptr<VValue> back(row.value->GetValueInfo()->Generate());
            EXPECT_EQ(back->ReadFromStream(&stream, 0), VE_OK) << row.name;
            EXPECT_EQ(stream.GetPos(), static_cast<int64>(bytes.size()));
            // A boolean is reduced on reading, so 5 goes out as 00 05 and comes back as 1. The
            // other kinds have to return unchanged.
            const int64 expected = row.value->GetBoolean() != 0 && row.value->GetValueInfo()->GetKind() == VK_BOOLEAN
                                       ? 1
                                       : row.value->GetLong8();
            const auto* single = back->IsVValueSingle();
            const int64 got =
                single->GetValueInfo()->GetKind() == VK_BOOLEAN ? single->GetBoolean() : single->GetLong8();
            EXPECT_EQ(got, expected) << row.name;
            // The fraction of a real would be lost in the GetLong8 comparison, so the reals are
            // compared too. Booleans are let through because 5 has become 1.
            EXPECT_EQ(single->GetReal() == row.value->GetReal() || single->GetValueInfo()->GetKind() == VK_BOOLEAN,
                      true)
                << row.name;
        }
    }
}

TEST(VScalars, StreamReadNarrowsTheWord)
{
    // In big-endian order this is 0x01FF, or 511. The byte keeps the low 8 bits, FF, which read as
    // -1; the high byte is dropped without an error.
    const unsigned char word[] = {0x01, 0xFF};
    VConstPtrStream stream(word, sizeof word);
    stream.SetBigEndian();
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    VByte byte;
    EXPECT_EQ(byte.ReadFromStream(&stream, 0), VE_OK);
    EXPECT_EQ(byte.Get(), -1);
    // No byte order is set for this stream, and none is needed: 0x01FF and 0xFF01 are both
    // non-zero, so the boolean is 1 either way.
    VConstPtrStream again(word, sizeof word);
    ASSERT_EQ(again.OpenReading(), VE_OK);
    VBoolean boolean;
    EXPECT_EQ(boolean.ReadFromStream(&again, 0), VE_OK);
    EXPECT_EQ(boolean.Get(), 1);
}

TEST(VScalars, StreamReadLeavesTheNullFlag)
{
    // The stream reads the number straight from memory with no byte order set, so 77 comes back
    // only if the stream's default order matches the machine's.
    const int32 number = 77;
    VConstPtrStream stream(&number, sizeof number);
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    VLong value;
    // Reading from a stream replaces the number but not the flag, unlike LoadFromPtr, which clears
    // it. A caller that reuses a null value must reset the flag itself.
    value.SetNull(true);
    EXPECT_EQ(value.ReadFromStream(&stream, 0), VE_OK);
    EXPECT_EQ(value.Get(), 77);
    EXPECT_TRUE(value.IsNull());
}

TEST(VScalars, AShortStreamIsAnError)
{
    const unsigned char bytes[] = {0x11, 0x22, 0x33};
    for (ValueKind kind : kScalarKinds) {
        auto value = Make(kind);
        const size_t width = value->GetStreamSpace();
        // Tries the lengths that are too short for the kind, as far as the three bytes reach: 0
        // and 1 for the two-byte forms, 0 to 3 for the wider ones. Opening must succeed even with
        // no bytes, so that the error is known to come from the read.
        for (size_t available = 0; available < width && available <= sizeof bytes; ++available) {
            VConstPtrStream stream(bytes, available);
            ASSERT_EQ(stream.OpenReading(), VE_OK);
            EXPECT_NE(value->ReadFromStream(&stream, 0), VE_OK) << kind << " with " << available << " bytes";
            EXPECT_NE(stream.GetLastError(), VE_OK);
        }
        // A stream that is not open for reading is an error too.
        VConstPtrStream closed(bytes, sizeof bytes);
        EXPECT_NE(value->ReadFromStream(&closed, 0), VE_OK) << kind;
    }
    // The bytes that arrived are kept, the rest is zero.
    const unsigned char one[] = {0x05};
    VConstPtrStream stream(one, sizeof one);
    stream.SetLittleEndian();
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    // Starting from -1 sets all 32 bits, which makes the zeroing visible. If the three missing
    // bytes kept their old content, the result would be 0xFFFFFF05, or -251, and not 5.
    VLong value(-1);
    EXPECT_EQ(value.ReadFromStream(&stream, 0), VE_STREAM_EOF);
    EXPECT_EQ(value.Get(), 5);
}

// ---------------------------------------------------------------------------
// JSON forms

TEST(VScalars, IntegersFromJSONValues)
{
    // JSON numbers follow other rules than FromReal. They are rounded down, so -2.5 gives -3 and
    // not -2, and what does not fit the kind gives 0 and not the smallest integer. Undefined gives
    // 0 without the null flag, while null sets it.
    const struct {
        const char* name;
        VJSONValue json;
        int64 expected;
        bool null;
    } rows[] = {
        {"2.7", VJSONValue(2.7), 2, false},    {"-2.5", VJSONValue(-2.5), -3, false},
        {"3e9", VJSONValue(3e9), 0, false},    {"NaN", VJSONValue(kNaN), 0, false},
        {"inf", VJSONValue(kInf), 0, false},   {"null", VJSONValue(JSON_null), 0, true},
        {"undefined", VJSONValue(), 0, false}, {"true", VJSONValue(JSON_true), 1, false},
    };
    for (const auto& row : rows) {
        // Starts at 99 so that the rows expecting 0 prove a write took place.
        VLong value(99);
        EXPECT_EQ(value.FromJSONValue(row.json), VE_OK);
        EXPECT_EQ(value.Get(), row.expected) << row.name;
        EXPECT_EQ(value.IsNull(), row.null) << row.name;
    }
    VLong8 big;
    big.FromJSONValue(VJSONValue(3e9));
    EXPECT_EQ(big.Get(), 3000000000);
    big.FromJSONValue(VJSONValue(9.3e18));  // past the 64-bit range
    EXPECT_EQ(big.Get(), 0);
    VByte byte;
    byte.FromJSONValue(VJSONValue(-128.5));  // floor gives -129, outside the byte
    EXPECT_EQ(byte.Get(), 0);
    // The range is judged after rounding down: 127.9 becomes 127 and still fits, although it is
    // above the largest byte.
    byte.FromJSONValue(VJSONValue(127.9));
    EXPECT_EQ(byte.Get(), 127);
    VWord word;
    // 40000 is above 32767. It gives 0, where keeping the low 16 bits would have given -25536.
    word.FromJSONValue(VJSONValue(40000.0));
    EXPECT_EQ(word.Get(), 0);
}

TEST(VScalars, JSONValuesOfEveryKind)
{
    for (ValueKind kind : kScalarKinds) {
        auto value = Make(kind);
        value->FromLong(1);
        VJSONValue json;
        EXPECT_EQ(value->GetJSONValue(json, 0), VE_OK);
        EXPECT_EQ(json.GetType(), kind == VK_BOOLEAN ? JSON_true : JSON_number) << kind;
        // JSON true also answers 1 as its number, so one check serves the boolean and the numeric
        // kinds.
        EXPECT_EQ(json.GetNumber(), 1.0);
        value->SetNull(true);
        // The same JSON object is reused, so a null value has to replace the earlier content. The
        // number 1 is still inside the value, but the null flag takes precedence.
        value->GetJSONValue(json, 0);
        EXPECT_EQ(json.GetType(), JSON_null) << kind;
    }
    VBoolean boolean(uint8{1});
    EXPECT_EQ(boolean.FromJSONValue(VJSONValue(JSON_null)), VE_OK);
    EXPECT_TRUE(boolean.IsNull());
    // JSON null resets a boolean to 0, whereas the real further down keeps its 4.5 under the null
    // flag. Code that reads the number of a null value gets different answers for the two kinds.
    EXPECT_EQ(boolean.Get(), 0);
    boolean.FromJSONValue(VJSONValue(2.0));
    EXPECT_EQ(boolean.Get(), 1);
    EXPECT_FALSE(boolean.IsNull());
    VReal real(4.5);
    EXPECT_EQ(real.FromJSONValue(VJSONValue(JSON_null)), VE_OK);
    EXPECT_TRUE(real.IsNull());
    EXPECT_EQ(real.Get(), 4.5);  // the number is kept
    real.FromJSONValue(VJSONValue(-0.25));
    EXPECT_EQ(real.Get(), -0.25);
    EXPECT_FALSE(real.IsNull());
    real.FromJSONValue(VJSONValue());  // undefined gives its number, 0
    EXPECT_EQ(real.Get(), 0.0);
}

// ---------------------------------------------------------------------------
// Text forms

TEST(VScalars, BooleanTexts)
{
    VBoolean value(uint8{7});
    VString text;
    value.GetXMLString(text, 0);
    EXPECT_EQ(Text(text), "true");
    value.GetJSONString(text, 0);
    EXPECT_EQ(Text(text), "true");
    // Case does not matter, but the text must match in full: a trailing space or an extra letter
    // is refused, and 1 and 0 are the only digits accepted here.
    const struct {
        const char* text;
        bool accepted;
        uint8 value;
    } rows[] = {
        {"1", true, 1},    {"0", true, 0}, {"TRUE", true, 1},   {"tRuE", true, 1}, {"False", true, 0},
        {"yes", false, 9}, {"", false, 9}, {"true ", false, 9}, {"2", false, 9},   {"truex", false, 9},
    };
    for (const auto& row : rows) {
        // 9 is no possible parse result, so finding it afterwards shows that a refused text left
        // the value alone. The null flag, set next, stays in that case too and is cleared only on
        // success.
        VBoolean target(uint8{9});
        target.SetNull(true);
        EXPECT_EQ(target.FromXMLString(VString(row.text)), row.accepted) << row.text;
        EXPECT_EQ(target.Get(), row.value) << row.text;
        EXPECT_EQ(target.IsNull(), !row.accepted) << row.text;
        VBoolean json(uint8{9});
        json.SetNull(true);
        // The JSON reader never reports a refused text in these rows: it returns VE_OK, stores 0
        // and clears the null flag. A caller that must tell bad text from false needs
        // FromXMLString.
        EXPECT_EQ(json.FromJSONString(VString(row.text), 0), VE_OK);
        EXPECT_EQ(json.Get(), row.accepted ? row.value : 0) << row.text;
        EXPECT_FALSE(json.IsNull());
    }
}

TEST(VScalars, RealXMLAndJSONTexts)
{
    REQUIRE_STRING_NUMBERS();
    // Whole numbers are written in full up to 2^53 - 1, the 16 digits of 9007199254740991. From
    // 2^53 on, as for fractions, 14 significant digits remain, so 9007199254740992 becomes
    // 9.007199254741E+15 and does not read back exactly. Negative zero loses its sign. JSON has no
    // notation for NaN or the infinities, so they become null there.
    const struct {
        double value;
        const char* xml;
        const char* json;
    } rows[] = {
        {3.0, "3", "3"},
        {-0.0, "0", "0"},
        {0.1, "0.1", "0.1"},
        {1e20, "1E+20", "1E+20"},
        {1e300, "1E+300", "1E+300"},
        {1.0 / 3, "0.33333333333333", "0.33333333333333"},
        {-2.5, "-2.5", "-2.5"},
        {9007199254740991.0, "9007199254740991", "9007199254740991"},
        {9007199254740992.0, "9.007199254741E+15", "9.007199254741E+15"},
        {kNaN, "NaN", "null"},
        {kInf, "INF", "null"},
        {-kInf, "-INF", "null"},
    };
    for (const auto& row : rows) {
        VString xml, json;
        VReal::RealToXMLString(row.value, xml);
        VReal::RealToJSONString(row.value, json);
        EXPECT_EQ(Text(xml), row.xml) << row.xml;
        EXPECT_EQ(Text(json), row.json) << row.json;
        // The member functions must give the same texts as the static ones. The string is reused,
        // so they also have to replace its content and not append to it.
        VReal real(row.value);
        VString text;
        real.GetXMLString(text, 0);
        EXPECT_EQ(Text(text), row.xml);
        real.GetJSONString(text, 0);
        EXPECT_EQ(Text(text), row.json);
    }
}

TEST(VScalars, RealFromXMLText)
{
    // Comma and point both serve as the decimal separator, but one at most, so 1,2,3 is refused
    // and not taken as digit groups. The empty text counts as 0. A refused text leaves the 7.0 and
    // the null flag as they were.
    const struct {
        const char* text;
        bool accepted;
        double value;
    } rows[] = {
        {"3,5", true, 3.5},   {"3.5", true, 3.5},  {"", true, 0.0},       {"-1e3", true, -1000.0},
        {"3.5 ", false, 7.0}, {"abc", false, 7.0}, {"1.2.3", false, 7.0}, {"1,2,3", false, 7.0},
    };
    for (const auto& row : rows) {
        VReal real(7.0);
        real.SetNull(true);
        EXPECT_EQ(real.FromXMLString(VString(row.text)), row.accepted) << row.text;
        EXPECT_EQ(real.Get(), row.value) << row.text;
        EXPECT_EQ(real.IsNull(), !row.accepted) << row.text;
        VReal json(7.0);
        EXPECT_EQ(json.FromJSONString(VString(row.text), 0), VE_OK);
        // As with booleans, the JSON reader turns a refused text into 0 and still returns VE_OK,
        // so the old 7.0 is lost.
        EXPECT_EQ(json.Get(), row.accepted ? row.value : 0.0) << row.text;
    }
    // Only the first 254 bytes are read: the digits beyond them are not part
    // of the number, which still parses.
    std::string longText(300, '1');
    VReal real;
    EXPECT_TRUE(real.FromXMLString(VString(longText.c_str())));
    // 254 ones make about 1.11e253, whereas the full 300 would make about 1.11e299. The allowed
    // error of 1e240 is roughly one part in 10^13, which leaves room for rounding but not for one
    // digit more or less.
    EXPECT_NEAR(real.Get(), 1.111111111111111e253, 1e240);
}

TEST(VScalars, IntegerTextForms)
{
    REQUIRE_STRING_NUMBERS();
    // The smallest value of each integer kind is the hard case: its positive counterpart does not
    // fit the same kind, so a conversion that negates first and then writes digits would overflow.
    const struct {
        const char* name;
        std::unique_ptr<VValueSingle> value;
        const char* text;
    } rows[] = {
        {"byte -128", std::make_unique<VByte>(char(-128)), "-128"},
        {"word -32768", std::make_unique<VWord>(int16{-32768}), "-32768"},
        {"long min", std::make_unique<VLong>(INT32_MIN), "-2147483648"},
        {"long8 min", std::make_unique<VLong8>(INT64_MIN), "-9223372036854775808"},
        {"boolean 5", std::make_unique<VBoolean>(uint8{5}), "true"},
        {"boolean 0", std::make_unique<VBoolean>(uint8{0}), "false"},
    };
    for (const auto& row : rows) {
        VString text;
        row.value->GetString(text);
        EXPECT_EQ(Text(text), row.text) << row.name;
        row.value->GetJSONString(text, 0);
        EXPECT_EQ(Text(text), row.text) << row.name;
        row.value->GetXMLString(text, 0);
        EXPECT_EQ(Text(text), row.text) << row.name;
    }
}

TEST(VScalars, IntegersFromText)
{
    REQUIRE_STRING_NUMBERS();
    // A number can pass through a wider one before it is narrowed. 70000 for a word keeps its low
    // 16 bits, 4464, and 300 for a byte keeps 44. 40000 for a byte gives 0 and not its low byte
    // 64, which fits a 16-bit reading that refuses numbers above 32767. 3000000000 is past the
    // 32-bit range and gives 0 for a long.
    const struct {
        const char* name;
        ValueKind kind;
        const char* text;
        int64 expected;
    } rows[] = {
        {"word 70000", VK_WORD, "70000", 4464}, {"byte 300", VK_BYTE, "300", 44},
        {"byte 40000", VK_BYTE, "40000", 0},    {"long 3000000000", VK_LONG, "3000000000", 0},
        {"long -12", VK_LONG, "-12", -12},      {"long8 big", VK_LONG8, "9000000000", 9000000000},
    };
    for (const auto& row : rows) {
        auto value = Make(row.kind);
        value->FromString(VString(row.text));
        EXPECT_EQ(value->GetLong8(), row.expected) << row.name;
        auto viaJSON = Make(row.kind);
        EXPECT_EQ(viaJSON->FromJSONString(VString(row.text), 0), VE_OK);
        EXPECT_EQ(viaJSON->GetLong8(), row.expected) << row.name;
    }
    // FromValue of a string reads its 16-bit number: out of range gives 0.
    VWord word;
    word.FromValue(VString("70000"));
    EXPECT_EQ(word.Get(), 0);
    // Text round trip through ConvertTo.
    VLong8 big(-1234567890123);
    std::unique_ptr<VValue> text(big.ConvertTo(VK_STRING));
    std::unique_ptr<VValue> back(text->IsVValueSingle()->ConvertTo(VK_LONG8));
    EXPECT_EQ(static_cast<VLong8*>(back.get())->Get(), -1234567890123);
}

TEST(VScalars, NullTextsMakeNullValues)
{
    REQUIRE_STRING_NUMBERS();
    // The argument makes the string itself null, which is not the same as an empty one. The flag
    // reaches the three kinds alike, but the number does not: VLong8 and VReal keep theirs, while
    // VLong overwrites its 5.
    VString null(true);
    VLong8 big(5);
    big.FromString(null);
    EXPECT_TRUE(big.IsNull());
    EXPECT_EQ(big.Get(), 5);  // kept
    VReal real(2.5);
    real.FromString(null);
    EXPECT_TRUE(real.IsNull());
    EXPECT_EQ(real.Get(), 2.5);
    VLong number(5);
    number.FromString(null);
    EXPECT_TRUE(number.IsNull());
    EXPECT_EQ(number.Get(), 0);  // the empty text reads as 0
}

// ---------------------------------------------------------------------------
// JSON scalars

TEST(VScalars, ConvertVValueToJSONScalar)
{
    // Numeric kinds come back as a real, the number form used for JSON, and keep their null flag.
    // A boolean comes back as a boolean. The result is a new object owned by the caller.
    VLong five(5);
    std::unique_ptr<VValueSingle> real(VValueSingle::ConvertVValueToJSONScalar(five, false));
    ASSERT_NE(dynamic_cast<VReal*>(real.get()), nullptr);
    EXPECT_EQ(real->GetReal(), 5.0);
    EXPECT_FALSE(real->IsNull());
    VWord null;
    null.SetNull(true);
    std::unique_ptr<VValueSingle> nullReal(VValueSingle::ConvertVValueToJSONScalar(null, false));
    ASSERT_NE(dynamic_cast<VReal*>(nullReal.get()), nullptr);
    EXPECT_TRUE(nullReal->IsNull());
    VBoolean boolean(uint8{1});
    std::unique_ptr<VValueSingle> clone(VValueSingle::ConvertVValueToJSONScalar(boolean, false));
    ASSERT_NE(dynamic_cast<VBoolean*>(clone.get()), nullptr);
    // A long maps to JSON_null here although the conversion above turns it into a real. The
    // mapping thus suits the kind of an already converted scalar, not that of the source value.
    EXPECT_EQ(VValueSingle::ValueKindToJsonType(VK_LONG), JSON_null);
    EXPECT_EQ(VValueSingle::ValueKindToJsonType(VK_BOOLEAN), JSON_true);
    EXPECT_EQ(VValueSingle::ValueKindToJsonType(VK_REAL), JSON_number);
    EXPECT_EQ(VValueSingle::ValueKindToJsonType(VK_STRING), JSON_string);
    EXPECT_EQ(static_cast<int>(VValueSingle::ValueKindToJsonType(VK_TIME)), 8);
}

TEST(VScalars, DurationsBecomeJSONReals)
{
    const VDuration oneAndAHalf(1500), negative(-250), zero(0);
    VDuration null(1500);
    null.SetNull(true);
    // Durations come out in seconds unless the flag asks for milliseconds, so 1500 gives 1.5 or
    // 1500. The sign is kept, and zero is a number, not null.
    const struct {
        const VDuration* duration;
        bool milliseconds;
        double expected;
        bool null;
    } rows[] = {
        {&oneAndAHalf, false, 1.5, false}, {&oneAndAHalf, true, 1500.0, false}, {&negative, false, -0.25, false},
        {&zero, true, 0.0, false},         {&null, false, 0.0, true},           {&null, true, 0.0, true},
    };
    for (const auto& r : rows) {
        std::unique_ptr<VValueSingle> scalar(VValueSingle::ConvertVValueToJSONScalar(*r.duration, r.milliseconds));
        const auto* real = dynamic_cast<VReal*>(scalar.get());
        // The rows carry no name, so a label is built from their content to tell failures apart.
        const std::string row = std::to_string(r.duration->ConvertToMilliseconds()) + " ms, null " +
                                std::to_string(r.null) + ", flag " + std::to_string(r.milliseconds);
        ASSERT_NE(real, nullptr) << row;
        EXPECT_EQ(real->IsNull(), r.null) << row;
        // For a null duration only the flag is checked; the number left in the real is not part of
        // what callers may rely on.
        if (!r.null) {
            EXPECT_EQ(real->GetReal(), r.expected) << row;
        }
    }
}

}  // namespace
}  // namespace vemo

namespace vemo {
namespace {

// Builds the packed layout: exponent in bytes 0 to 3, sign in byte 4, digit count in bytes 5 to 8,
// then two decimal digits per byte. The count starts at an odd offset, so it is copied with memcpy
// and not stored through an int pointer. It is not checked against the digits, which lets the test
// build inconsistent records.
std::vector<unsigned char> DecimalRecord(int32 exponent, unsigned char sign, int32 count,
                                         std::initializer_list<unsigned char> digits)
{
    std::vector<unsigned char> record(9);
    std::memcpy(record.data(), &exponent, 4);
    record[4] = sign;
    std::memcpy(record.data() + 5, &count, 4);
    for (unsigned char digit : digits)
        record.push_back(digit);
    return record;
}

TEST(VScalars, PackedDecimalFloats)
{
    // The digits stand behind the decimal point and the exponent shifts them: 12 34 50 with count
    // 5 is 0.12345, and exponent 3 makes it 123.45. In the same way 0.1 with exponent -4 is 1e-5.
    // The sign byte is read as signed, so 0xFF is negative, 7 is positive and 0 makes the whole
    // number 0. A count of 1001 or a digit byte above 99 yields 0, and 0.1 with exponent 400
    // overflows to infinity.
    const struct {
        const char* name;
        std::vector<unsigned char> record;
        double expected;
    } rows[] = {
        {"123.45", DecimalRecord(3, 1, 5, {12, 34, 50}), 123.45},
        {"-0.5", DecimalRecord(0, 0xFF, 1, {50}), -0.5},
        {"sign 0", DecimalRecord(3, 0, 5, {12, 34, 50}), 0.0},
        {"1e-5", DecimalRecord(-4, 7, 1, {10}), 1e-5},
        {"2 digits", DecimalRecord(1, 1, 2, {25}), 2.5},
        {"count 0", DecimalRecord(1, 1, 0, {}), 0.0},
        {"count 1001", DecimalRecord(1, 1, 1001, {}), 0.0},
        {"digit byte 100", DecimalRecord(1, 1, 2, {100}), 0.0},
        {"huge exponent", DecimalRecord(400, 1, 1, {10}), kInf},
    };
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, since scaling by
    // powers of ten can round. Infinity still has to match exactly.
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(MAPM_FloatToReal(row.record.data()), row.expected) << row.name;
}

}  // namespace
}  // namespace vemo

namespace vemo {
namespace {

TEST(VScalars, KindsWithoutAJSONFormAnswerUnimplemented)
{
    // The error list belongs to the task and outlasts a single test, so errors left by earlier
    // ones would show up in the GetLastError check at the end.
    VTask::FlushErrors();
    VEmpty empty;
    // Starts as the number 2 so that the type check below proves GetJSONValue sets the result to
    // null even though it returns an error.
    VJSONValue json(2.0);
    EXPECT_EQ(empty.GetJSONValue(json, 0), VE_UNIMPLEMENTED);
    EXPECT_EQ(json.GetType(), JSON_null);
    EXPECT_EQ(empty.FromJSONValue(json), VE_UNIMPLEMENTED);
    EXPECT_EQ(VTask::GetLastError(), VE_OK);  // single values push nothing
}

}  // namespace
}  // namespace vemo
