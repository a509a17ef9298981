// The arrays of plain data: element access, the setter chain, the typed
// search with every method, the binary search, sorts, statistics, and the
// stream form in both byte orders, also cut short or with hostile counts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VArrayBoolean.h"
#include "toolbox/values/VArrayByte.h"
#include "toolbox/values/VArrayDuration.h"
#include "toolbox/values/VArrayLong.h"
#include "toolbox/values/VArrayLong8.h"
#include "toolbox/values/VArrayReal.h"
#include "toolbox/values/VArrayTime.h"
#include "toolbox/values/VArrayWord.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VByte.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VWord.h"
#include "tests/support/ValueStreams.h"

namespace vemo {
namespace {

// Checks the arrays of fixed-size elements against one another as far as possible. The 32-bit
// array is pinned by a hand-written search table and then serves as the reference for the other
// numeric members. SampleArrays feeds the stream tests, which write an array, rebuild one of the
// same kind through its info and compare the two by ExpectSameElements. This constant is the tag
// that makes an array write a kind word ahead of its count; with tag 0 the stream starts at the
// count.
constexpr int32 kVVAL = 0x5656414C;

// Builds the expected bytes by shifting, so the result does not depend on the machine's own byte
// order: 2 gives 2, 0, 0, 0 or, big-endian, 0, 0, 0, 2. The unsigned cast makes negative values
// shift as plain bits, so -1 gives four 0xFF bytes.
std::vector<uint8> Int32Bytes(int32 value, bool bigEndian)
{
    std::vector<uint8> out(4);
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(bigEndian ? 3 - i : i)] = static_cast<uint8>(static_cast<uint32>(value) >> (8 * i));
    return out;
}

VArrayLong Longs(const std::vector<int32>& values)
{
    VArrayLong array;
    for (int32 v : values)
        array.AppendLong(v);
    return array;
}

// Elements count from 1, and setters take the value first and the index second. Writes to 0 or
// count + 1 are dropped without an error.
TEST(VArrayNumbers, ElementsOutsideTheCountAreDefaults)
{
    VArrayLong longs(2);
    longs.FromLong(5, 0);
    longs.FromLong(5, 3);
    EXPECT_EQ(longs.GetLong(0), 0);
    EXPECT_EQ(longs.GetLong(3), 0);
    EXPECT_EQ(longs.GetLong(1), 0);
    VArrayReal reals(1);
    EXPECT_EQ(reals.GetReal(2), 0.0);
    VArrayTime times(1);
    VTime kept(uint64{77});
    // A time array leaves the caller's value alone when the index is outside the count, unlike the
    // duration array below, which sets it to zero. Callers cannot rely on one rule for both.
    times.GetTime(kept, 2);
    EXPECT_EQ(kept.GetStamp(), 77u) << "left unchanged";
    VArrayDuration durations(1);
    VDuration duration(5);
    durations.GetDuration(duration, 9);
    EXPECT_EQ(duration.ConvertToMilliseconds(), 0);
}

// Each array accepts only some of the typed setters, and one it does not accept leaves the element
// as it was. A narrower type may pass up to a wider one, as a word does into a long array, but a
// real does not come down into a long and a word does not come down into a byte.
TEST(VArrayNumbers, SetterChainDecidesWhatIsStored)
{
    VArrayLong longs(1);
    longs.FromReal(2.5, 1);
    EXPECT_EQ(longs.GetLong(1), 0);
    longs.FromWord(-4, 1);
    EXPECT_EQ(longs.GetLong(1), -4);
    VArrayReal reals(1);
    reals.FromLong(7, 1);
    EXPECT_EQ(reals.GetReal(1), 7.0);
    VArrayLong8 wide(1);
    wide.FromLong(7, 1);
    EXPECT_EQ(wide.GetLong8(1), 0) << "a 64-bit array takes only FromLong8";
    wide.FromLong8(int64{1} << 50, 1);
    EXPECT_EQ(wide.GetLong8(1), int64{1} << 50);
    VArrayWord words(1);
    words.FromBoolean(1, 1);
    EXPECT_EQ(words.GetWord(1), 1);
    VArrayByte bytes(1);
    bytes.FromWord(5, 1);
    EXPECT_EQ(bytes.GetByte(1), 0);
    bytes.FromByte(-7, 1);
    EXPECT_EQ(bytes.GetByte(1), -7);
}

TEST(VArrayNumbers, ValuesInAndOut)
{
    VArrayLong longs(2);
    // FromValue converts to the element type, so 3.9 is stored as 3, whereas FromReal called
    // directly on a long array stores nothing.
    longs.FromValue(VReal(3.9), 1);
    EXPECT_EQ(longs.GetLong(1), 3);
    VLong out;
    longs.GetValue(out, 1);
    EXPECT_EQ(out.GetLong(), 3);
    // CloneValue hands over a new single value that the caller must delete.
    std::unique_ptr<VValueSingle> clone(longs.CloneValue(1));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetValueInfo()->GetKind(), VK_LONG);
    EXPECT_EQ(clone->GetLong(), 3);
    // The answer describes the element relative to the value: the stored 3 against 2 is CR_BIGGER.
    EXPECT_EQ(longs.CompareTo(VLong(2), false, 1), CR_BIGGER);
    EXPECT_EQ(longs.CompareTo(VLong(3), false, 1), CR_EQUAL);
    EXPECT_EQ(longs.CompareTo(VLong(4), false, 1), CR_SMALLER);

    const struct {
        std::unique_ptr<VArrayValue> array;
        ValueKind element;
    } kinds[] = {
        {std::make_unique<VArrayBoolean>(1), VK_BOOLEAN}, {std::make_unique<VArrayByte>(1), VK_BYTE},
        {std::make_unique<VArrayWord>(1), VK_WORD},       {std::make_unique<VArrayLong>(1), VK_LONG},
        {std::make_unique<VArrayLong8>(1), VK_LONG8},     {std::make_unique<VArrayReal>(1), VK_REAL},
        {std::make_unique<VArrayTime>(1), VK_TIME},       {std::make_unique<VArrayDuration>(1), VK_DURATION},
    };
    for (const auto& row : kinds) {
        EXPECT_EQ(row.array->GetElemValueKind(), row.element);
        EXPECT_TRUE(row.array->CanBeEvaluated());
        std::unique_ptr<VValueSingle> single(row.array->CloneValue(1));
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(single->GetValueInfo()->GetKind(), row.element);
        std::unique_ptr<VValue> copy(row.array->Clone());
        ASSERT_NE(copy, nullptr);
        // The copy must share the very same info object, which shows that Clone keeps the array's
        // own kind.
        EXPECT_EQ(copy->GetValueInfo(), row.array->GetValueInfo());
    }
}

// A hit is the first element, counted from the start in the chosen direction, for which "element
// method value" holds. Searching [3, 1, 2] backward from 3 for something bigger than 2 passes 2
// and 1 and stops at 3, index 1. An unknown method such as 7 accepts the starting element whatever
// it holds.
TEST(VArrayNumbers, FindWithEveryMethod)
{
    const VArrayLong array = Longs({3, 1, 2});
    const struct {
        int32 value;
        int32 start;
        uint8 forward;
        int32 method;
        int32 expected;
    } cases[] = {
        {2, 1, 1, CM_EQUAL, 3},
        {2, 3, 0, CM_BIGGER, 1},
        {5, 1, 1, CM_SMALLER, 1},
        {2, 1, 1, 7, 1},
        {2, 2, 1, 7, 2},
        {2, 1, 1, CM_SMALLER, 2},
        {2, 1, 1, CM_SMALLER_OR_EQUAL, 2},
        {1, 1, 1, CM_SMALLER_OR_EQUAL, 2},
        {2, 2, 1, CM_BIGGER_OR_EQUAL, 3},
        {3, 3, 0, CM_BIGGER_OR_EQUAL, 1},
        {3, 2, 1, CM_BIGGER, -1},
        {0, 1, 1, CM_SMALLER, -1},
        {1, 3, 0, CM_EQUAL, 2},
        {2, 0, 1, CM_EQUAL, -1},
        {2, 4, 1, CM_EQUAL, -1},
        {2, -1, 0, CM_EQUAL, -1},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(array.Find(row.value, row.start, row.forward, static_cast<CompareMethod>(row.method)), row.expected)
            << row.value << " " << row.start << " " << int(row.forward) << " " << row.method;
        // The overload that takes a single value must agree with the typed one on each row.
        EXPECT_EQ(array.Find(VLong(row.value), row.start, row.forward, static_cast<CompareMethod>(row.method)),
                  row.expected);
    }
    // In an empty array even start 1 lies outside the count.
    EXPECT_EQ(VArrayLong().Find(1, 1, 1, CM_EQUAL), -1);
}

// The search of [3, 1, 2] for 2 with every method, in both directions, for
// each member: they all answer as the 32-bit array does.
template <class Array, class Store, class Search>
void ExpectFindsLikeLongs(const char* name, Store store, Search search)
{
    // Sized to three up front because the store functions set existing elements and do not append;
    // they are called out of order to fill 3, 1, 2.
    Array array(3);
    store(array, 3, 1);
    store(array, 1, 2);
    store(array, 2, 3);
    const VArrayLong longs = Longs({3, 1, 2});
    for (int32 method : {CM_EQUAL, CM_SMALLER, CM_SMALLER_OR_EQUAL, CM_BIGGER, CM_BIGGER_OR_EQUAL}) {
        // Starts 0 and 4 lie just outside the array, and the values 0 and 4 below lie just outside
        // its contents, so misses are compared as well as hits.
        for (int32 start = 0; start <= 4; ++start) {
            for (uint8 forward : {uint8{0}, uint8{1}}) {
                for (int32 value = 0; value <= 4; ++value) {
                    EXPECT_EQ(search(array, value, start, forward, static_cast<CompareMethod>(method)),
                              longs.Find(value, start, forward, static_cast<CompareMethod>(method)))
                        << name << " value " << value << " start " << start << " forward " << int(forward) << " method "
                        << method;
                }
            }
        }
    }
}

// Each pair of lambdas converts the shared int32 test values to the member's own element type, so
// one template can drive arrays whose setters and searches differ in name or argument type.
TEST(VArrayNumbers, EveryMemberFindsWithEveryMethod)
{
    ExpectFindsLikeLongs<VArrayByte>(
        "byte", [](VArrayByte& a, int32 v, int32 n) { a.FromByte(static_cast<char>(v), n); },
        [](const VArrayByte& a, int32 v, int32 s, uint8 f, CompareMethod m) {
            return a.Find(static_cast<char>(v), s, f, m);
        });
    ExpectFindsLikeLongs<VArrayWord>(
        "word", [](VArrayWord& a, int32 v, int32 n) { a.FromWord(static_cast<int16>(v), n); },
        [](const VArrayWord& a, int32 v, int32 s, uint8 f, CompareMethod m) {
            return a.Find(static_cast<int16>(v), s, f, m);
        });
    ExpectFindsLikeLongs<VArrayLong8>(
        "long8", [](VArrayLong8& a, int32 v, int32 n) { a.FromLong8(v, n); },
        [](const VArrayLong8& a, int32 v, int32 s, uint8 f, CompareMethod m) { return a.Find(int64{v}, s, f, m); });
    ExpectFindsLikeLongs<VArrayReal>(
        "real", [](VArrayReal& a, int32 v, int32 n) { a.FromReal(v, n); },
        [](const VArrayReal& a, int32 v, int32 s, uint8 f, CompareMethod m) { return a.Find(double(v), s, f, m); });
    ExpectFindsLikeLongs<VArrayTime>(
        "time", [](VArrayTime& a, int32 v, int32 n) { a.FromTime(VTime(static_cast<uint64>(v)), n); },
        [](const VArrayTime& a, int32 v, int32 s, uint8 f, CompareMethod m) {
            return a.Find(VTime(static_cast<uint64>(v)), s, f, m);
        });
    ExpectFindsLikeLongs<VArrayDuration>(
        "duration", [](VArrayDuration& a, int32 v, int32 n) { a.FromDuration(VDuration(v), n); },
        [](const VArrayDuration& a, int32 v, int32 s, uint8 f, CompareMethod m) {
            return a.Find(VDuration(v), s, f, m);
        });
}

TEST(VArrayNumbers, FindOfEveryMemberConvertsItsValue)
{
    VArrayByte bytes;
    bytes.AppendByte(5);
    bytes.AppendByte(-1);
    // A byte array searches the low 8 bits of the value's word.
    EXPECT_EQ(bytes.Find(VLong(0x1FF), 1, 1, CM_EQUAL), 2);
    EXPECT_EQ(bytes.Find(VLong(5), 1, 1, CM_EQUAL), 1);
    VArrayWord words(2);
    // Element 1 keeps its default of zero, so the hit has to come from element 2.
    words.FromWord(-300, 2);
    EXPECT_EQ(words.Find(VWord(-300), 1, 1, CM_EQUAL), 2);
    VArrayLong8 wide(2);
    wide.FromLong8(int64{1} << 40, 1);
    EXPECT_EQ(wide.Find(VLong8(int64{1} << 40), 1, 1, CM_EQUAL), 1);
    // Needs the full 64-bit comparison: the low 32 bits of 1 << 40 are zero, which would not be
    // bigger than 1.
    EXPECT_EQ(wide.Find(int64{1}, 1, 1, CM_BIGGER), 1);
    VArrayReal reals;
    reals.AppendReal(1.5);
    reals.AppendReal(std::nan(""));
    reals.AppendReal(-2.0);
    EXPECT_EQ(reals.Find(VReal(-2.0), 1, 1, CM_EQUAL), 3);
    EXPECT_EQ(reals.Find(0.0, 1, 1, CM_SMALLER), 3) << "a NaN passes no test";
    // NaN is not found even when searched for, although CompareElements calls it equal to other
    // numbers.
    EXPECT_EQ(reals.Find(std::nan(""), 1, 1, CM_EQUAL), -1);
    VArrayTime times(3);
    times.FromTime(VTime(uint64{100}), 1);
    times.FromTime(VTime(uint64{300}), 2);
    times.FromTime(VTime(uint64{200}), 3);
    EXPECT_EQ(times.Find(VTime(uint64{250}), 1, 1, CM_BIGGER), 2);
    // The starting element is tested too: 200 at index 3 satisfies "smaller or equal" at once,
    // before 300 or 100 is looked at.
    EXPECT_EQ(times.Find(VTime(uint64{200}), 3, 0, CM_SMALLER_OR_EQUAL), 3);
    VArrayDuration durations(2);
    durations.FromDuration(VDuration(-5), 1);
    durations.FromDuration(VDuration(5), 2);
    // Durations are compared signed, so -5 fails the test against 0 and the hit is 5 at index 2.
    EXPECT_EQ(durations.Find(VDuration(0), 1, 1, CM_BIGGER_OR_EQUAL), 2);
    EXPECT_EQ(durations.Find(VDuration(0), 2, 0, CM_SMALLER), 1);
}

// QuickFind is a binary search and needs the array in ascending order; these arrays are filled
// that way. A missing value gives -1 whether it falls in a gap, like 4, or past the end, like 8.
TEST(VArrayNumbers, QuickFind)
{
    const VArrayLong array = Longs({1, 3, 5, 7});
    EXPECT_EQ(array.QuickFind(7), 4);
    EXPECT_EQ(array.QuickFind(1), 1);
    EXPECT_EQ(array.QuickFind(4), -1);
    EXPECT_EQ(array.QuickFind(8), -1);
    EXPECT_EQ(VArrayLong().QuickFind(1), -1);
    VArrayReal reals;
    for (double v : {-1.5, 0.0, 2.25})
        reals.AppendReal(v);
    EXPECT_EQ(reals.QuickFind(2.25), 3);
    VArrayDuration durations(3);
    // Fills -10, 0 and 10, so the last element is the hit and 11 lies beyond it.
    for (int32 n = 1; n <= 3; ++n)
        durations.FromDuration(VDuration(n * 10 - 20), n);
    EXPECT_EQ(durations.QuickFind(VDuration(10)), 3);
    EXPECT_EQ(durations.QuickFind(VDuration(11)), -1);
}

// The maximum of an empty array is the lowest value of its type and the minimum is the highest. A
// minimum above the maximum therefore means that there are no elements, and callers must check the
// count before they use either.
TEST(VArrayNumbers, MaxMinAndEmptyBounds)
{
    VArrayByte bytes;
    EXPECT_EQ(bytes.GetMax(), -128);
    EXPECT_EQ(bytes.GetMin(), 127);
    bytes.AppendByte(-5);
    bytes.AppendByte(100);
    EXPECT_EQ(bytes.GetMax(), 100);
    EXPECT_EQ(bytes.GetMin(), -5);
    VArrayWord words;
    EXPECT_EQ(words.GetMax(), -32768);
    EXPECT_EQ(words.GetMin(), 32767);
    VArrayLong longs;
    EXPECT_EQ(longs.GetMax(), std::numeric_limits<int32>::min());
    EXPECT_EQ(longs.GetMin(), std::numeric_limits<int32>::max());
    // Assignment replaces the whole contents of the array that was empty above.
    longs = Longs({4, -9, 2});
    EXPECT_EQ(longs.GetMax(), 4);
    EXPECT_EQ(longs.GetMin(), -9);
}

TEST(VArrayNumbers, RealStatistics)
{
    // An empty array yields 0.0 for each figure, including those that divide by the count.
    VArrayReal reals;
    EXPECT_EQ(reals.GetSum(), 0.0);
    EXPECT_EQ(reals.GetAverage(), 0.0);
    EXPECT_EQ(reals.GetSquareSum(), 0.0);
    EXPECT_EQ(reals.GetStdDev(), 0.0);
    for (double v : {1.0, 2.0, 3.0})
        reals.AppendReal(v);
    EXPECT_DOUBLE_EQ(reals.GetSum(), 6.0);
    EXPECT_DOUBLE_EQ(reals.GetAverage(), 2.0);
    // The sum of squared distances from the average, not of the squares themselves: for 1, 2, 3 it
    // is 1 + 0 + 1 = 2, where plain squares would give 14.
    EXPECT_DOUBLE_EQ(reals.GetSquareSum(), 2.0);
    // Pinned as the square sum divided by the count, 2 / 3.
    EXPECT_DOUBLE_EQ(reals.GetStdDev(), 2.0 / 3.0);
}

TEST(VArrayNumbers, SortsOfEveryMember)
{
    VArrayByte bytes;
    // The values cover both ends of the signed range. Compared as unsigned bytes, -128 and -1
    // would land behind 127.
    for (int v : {3, -128, 127, 0, -1})
        bytes.AppendByte(static_cast<char>(v));
    bytes.Sort(1, 5, 0);
    std::vector<int> got;
    for (int32 n = 1; n <= 5; ++n)
        got.push_back(bytes.GetByte(n));
    EXPECT_EQ(got, (std::vector<int>{-128, -1, 0, 3, 127})) << "bytes sort signed";

    VArrayReal reals;
    for (double v : {2.0, -0.5, 10.0, 1.0, 3.0, 7.0, -4.0, 8.0, 0.0, 5.0, 6.0})
        reals.AppendReal(v);
    // The last argument is the descending flag. Only neighbours are compared below, which is
    // enough to prove the order of the whole array.
    reals.Sort(1, reals.GetCount(), 1);
    for (int32 n = 2; n <= reals.GetCount(); ++n)
        EXPECT_GE(reals.GetReal(n - 1), reals.GetReal(n));

    VArrayTime times(12);
    // 7919 leaves 11 when divided by 12, so n = 1 to 12 gives 11 down to 0, a fully reversed
    // input. The shift by 40 leaves the low 32 bits of each stamp zero, so a comparison cut to 32
    // bits would see them all as equal.
    for (int32 n = 1; n <= 12; ++n)
        times.FromTime(VTime(static_cast<uint64>((n * 7919) % 12) << 40), n);
    times.Sort(1, 12, 0);
    for (int32 n = 2; n <= 12; ++n) {
        VTime a;
        VTime b;
        times.GetTime(a, n - 1);
        times.GetTime(b, n);
        EXPECT_LE(a.GetStamp(), b.GetStamp());
    }

    VArrayDuration durations(4);
    const int64 ms[] = {5, -3, 0, -100};
    for (int32 n = 1; n <= 4; ++n)
        durations.FromDuration(VDuration(ms[n - 1]), n);
    durations.Sort(1, 4, 0);
    std::vector<int64> order;
    for (int32 n = 1; n <= 4; ++n) {
        VDuration d;
        durations.GetDuration(d, n);
        order.push_back(d.ConvertToMilliseconds());
    }
    EXPECT_EQ(order, (std::vector<int64>{-100, -3, 0, 5}));
}

TEST(VArrayNumbers, NaNDoesNotBreakTheSort)
{
    VArrayReal reals;
    // Every seventh value from i = 0 is NaN, six among forty. Since NaN compares equal to any
    // number, "equal" is not transitive here and no final order can be expected. The test asks
    // only that the sort returns and keeps the count.
    for (int32 i = 0; i < 40; ++i)
        reals.AppendReal(i % 7 == 0 ? std::nan("") : static_cast<double>((i * 13) % 17));
    reals.Sort(1, reals.GetCount(), 0);
    EXPECT_EQ(reals.GetCount(), 40);
    // CompareElements works on the raw block with 0-based indexes, so the data has to be locked
    // first.
    uint8* data = static_cast<uint8*>(reals.LockAndGetData());
    EXPECT_EQ(reals.CompareElements(data, 0, 1) != CR_UNRELEVANT, true);
    VArrayReal nan;
    nan.AppendReal(std::nan(""));
    nan.AppendReal(1.0);
    EXPECT_EQ(nan.CompareElements(static_cast<uint8*>(nan.LockAndGetData()), 0, 1), CR_EQUAL);
    EXPECT_EQ(nan.CompareTo(VReal(1.0), false, 1), CR_EQUAL);
}

// One array of each member filled with a few telling values.
std::vector<std::unique_ptr<VArrayValue>> SampleArrays()
{
    std::vector<std::unique_ptr<VArrayValue>> arrays;
    // Eleven elements need two bytes. Elements 8 and 9 are set on either side of the byte
    // boundary, and the count is not a multiple of eight.
    auto booleans = std::make_unique<VArrayBoolean>(11);
    for (int32 n : {1, 4, 8, 9, 11})
        booleans->FromBoolean(1, n);
    arrays.push_back(std::move(booleans));
    auto bytes = std::make_unique<VArrayByte>();
    for (int v : {1, -2, 127})
        bytes->AppendByte(static_cast<char>(v));
    arrays.push_back(std::move(bytes));
    auto words = std::make_unique<VArrayWord>();
    // 0x1234 has two different bytes, so a missing or doubled byte swap changes the value. The
    // long and 64-bit samples below use distinct bytes for the same reason.
    for (int v : {0x1234, -2, 32767})
        words->AppendWord(static_cast<int16>(v));
    arrays.push_back(std::move(words));
    auto longs = std::make_unique<VArrayLong>();
    for (int32 v : {0x12345678, -2, 0})
        longs->AppendLong(v);
    arrays.push_back(std::move(longs));
    auto wide = std::make_unique<VArrayLong8>(2);
    wide->FromLong8(0x0102030405060708, 1);
    wide->FromLong8(-2, 2);
    arrays.push_back(std::move(wide));
    auto reals = std::make_unique<VArrayReal>();
    for (double v : {1.5, -0.0, 1e300})
        reals->AppendReal(v);
    arrays.push_back(std::move(reals));
    auto times = std::make_unique<VArrayTime>(2);
    // The top bit is set, so a stamp treated as a signed number would turn negative.
    times->FromTime(VTime(uint64{0xF000000000000001}), 1);
    times->FromTime(VTime(uint64{12345}), 2);
    arrays.push_back(std::move(times));
    auto durations = std::make_unique<VArrayDuration>(2);
    durations->FromDuration(VDuration(-86400000), 1);
    durations->FromDuration(VDuration(1), 2);
    arrays.push_back(std::move(durations));
    return arrays;
}

// Element by element, through the arrays' single values.
void ExpectSameElements(const VArrayValue& a, const VArrayValue& b)
{
    // ASSERT returns from this helper only. The calling test goes on, but the elements of arrays
    // with different counts are not compared.
    ASSERT_EQ(a.GetCount(), b.GetCount());
    for (int32 n = 1; n <= a.GetCount(); ++n) {
        std::unique_ptr<VValueSingle> x(a.CloneValue(n));
        std::unique_ptr<VValueSingle> y(b.CloneValue(n));
        EXPECT_TRUE(x->EqualTo(*y, true)) << n;
    }
}

// Runs each sample through both byte orders, with and without the kind word. Reading has to
// consume exactly the body, because a reader that stops early or late would misplace whatever
// follows in a larger stream.
TEST(VArrayNumbers, StreamRoundTripsInBothByteOrders)
{
    for (const auto& array : SampleArrays()) {
        for (bool bigEndian : {false, true}) {
            for (int32 tag : {0, kVVAL}) {
                const std::vector<uint8> bytes = test::WriteValue(*array, bigEndian, tag);
                std::vector<uint8> body = bytes;
                // ReadValue is given the body alone, so the kind word, 65535 in the stream's byte
                // order, is checked and then cut off here.
                if (tag == kVVAL) {
                    ASSERT_GE(bytes.size(), 4u);
                    EXPECT_EQ(std::vector<uint8>(bytes.begin(), bytes.begin() + 4), Int32Bytes(65535, bigEndian));
                    body.erase(body.begin(), body.begin() + 4);
                }
                EXPECT_EQ(std::vector<uint8>(body.begin(), body.begin() + 4), Int32Bytes(array->GetCount(), bigEndian));
                std::unique_ptr<VValue> back(array->GetValueInfo()->Generate());
                // The cast holds because the info that generated the value came from an array.
                auto& typed = static_cast<VArrayValue&>(*back);
                int64 position = 0;
                EXPECT_EQ(test::ReadValue(typed, body, bigEndian, &position), VE_OK);
                EXPECT_EQ(position, static_cast<int64>(body.size()));
                ExpectSameElements(*array, typed);
            }
        }
    }
}

TEST(VArrayNumbers, StreamLayout)
{
    VArrayWord words;
    words.AppendWord(0x0102);
    words.AppendWord(-2);
    // In big-endian order: kind word 65535, count 2, then 0x0102 and -2 as FF FE.
    EXPECT_EQ(test::WriteValue(words, true, kVVAL),
              (std::vector<uint8>{0, 0, 0xFF, 0xFF, 0, 0, 0, 2, 0x01, 0x02, 0xFF, 0xFE}));
    EXPECT_EQ(test::WriteValue(words, false, 0), (std::vector<uint8>{2, 0, 0, 0, 0x02, 0x01, 0xFE, 0xFF}));
    VArrayBoolean eight(8);
    eight.FromBoolean(1, 8);
    EXPECT_EQ(eight.GetDataSize(), 2);
    // Element 8 is the top bit of the first byte, hence 0x80. The spare byte that eight elements
    // bring along is written too.
    EXPECT_EQ(test::WriteValue(eight, false, 0), (std::vector<uint8>{8, 0, 0, 0, 0x80, 0}));
    VArrayBoolean empty;
    // An array that never had a block writes its kind word and a zero count, and no spare byte.
    EXPECT_EQ(test::WriteValue(empty, true, kVVAL), (std::vector<uint8>{0, 0, 0xFF, 0xFF, 0, 0, 0, 0}));
    VArrayBoolean back(3);
    int64 position = 0;
    EXPECT_EQ(test::ReadValue(back, {0, 0, 0, 0, 0xAA}, true, &position), VE_OK);
    EXPECT_EQ(position, 4) << "an empty array reads only its count";
    EXPECT_EQ(back.GetCount(), 0);
}

// Cuts each sample's stream at every length short of the full one. The read must report an error
// each time, even if only the last byte is missing, and whatever elements remain must equal the
// leading elements of the original.
TEST(VArrayNumbers, TruncatedStreamsKeepWholeElements)
{
    for (const auto& array : SampleArrays()) {
        const std::vector<uint8> bytes = test::WriteValue(*array, true, 0);
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            const std::vector<uint8> shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            std::unique_ptr<VValue> back(array->GetValueInfo()->Generate());
            auto& typed = static_cast<VArrayValue&>(*back);
            EXPECT_NE(test::ReadValue(typed, shorter, true), VE_OK) << cut;
            ASSERT_LE(typed.GetCount(), array->GetCount()) << cut;
            for (int32 n = 1; n <= typed.GetCount(); ++n) {
                std::unique_ptr<VValueSingle> x(array->CloneValue(n));
                std::unique_ptr<VValueSingle> y(typed.CloneValue(n));
                EXPECT_TRUE(x->EqualTo(*y, true)) << cut << " " << n;
            }
        }
    }
}

TEST(VArrayNumbers, HostileCountsCostNoMoreThanTheStream)
{
    for (const auto& array : SampleArrays()) {
        // A count of 2^31 - 1 followed by 16 bytes.
        std::vector<uint8> bytes = Int32Bytes(0x7FFFFFFF, false);
        // The 16 bytes hold at most 128 booleans, one per bit, and fewer elements of the wider
        // kinds. The block may be one byte larger than the data because of the boolean array's
        // spare byte.
        bytes.resize(bytes.size() + 16, 0x11);
        std::unique_ptr<VValue> back(array->GetValueInfo()->Generate());
        auto& typed = static_cast<VArrayValue&>(*back);
        EXPECT_NE(test::ReadValue(typed, bytes, false), VE_OK);
        EXPECT_LE(typed.GetCount(), 16 * 8);
        EXPECT_LE(typed.GetDataSize(), 16 + 1);

        // A negative count is an error and changes nothing.
        VArrayValue& kept = *array;
        const int32 count = kept.GetCount();
        // The sample array itself is the target here, so its old count must survive both failed
        // reads.
        EXPECT_NE(test::ReadValue(kept, Int32Bytes(-1, false), false), VE_OK);
        EXPECT_EQ(kept.GetCount(), count);
        // No count at all.
        EXPECT_NE(test::ReadValue(kept, {1, 0}, false), VE_OK);
        EXPECT_EQ(kept.GetCount(), count);
    }
}

TEST(VArrayNumbers, ReadingReplacesTheElements)
{
    VArrayLong target = Longs({9, 9, 9, 9, 9});
    // Tag 0 leaves out the kind word, which is the form that ReadValue expects.
    EXPECT_EQ(test::ReadValue(target, test::WriteValue(Longs({1, 2}), false, 0), false), VE_OK);
    EXPECT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.GetLong(2), 2);
    // Two elements of four bytes: the block shrinks to the new count and does not keep room for
    // the former five.
    EXPECT_EQ(target.GetDataSize(), 8);
    // More elements than a first growth step.
    VArrayLong large(10000);
    // Each element gets a different value, so a chunk that is lost, repeated or misplaced during a
    // stepwise read shows up in the comparison.
    for (int32 n = 1; n <= large.GetCount(); ++n)
        large.FromLong(n * 3, n);
    VArrayLong back;
    EXPECT_EQ(test::ReadValue(back, test::WriteValue(large, true, 0), true), VE_OK);
    ExpectSameElements(large, back);
}

}  // namespace
}  // namespace vemo
