// The array base: sizing, inserting and deleting ranges, moving slots,
// copying, appending, the sorts (selection, quicksort, several criteria,
// synchronized arrays) and the scramble; a refused resize keeps count and
// block in step.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/values/VArrayByte.h"
#include "toolbox/values/VArrayLong.h"
#include "toolbox/values/VArrayReal.h"
#include "toolbox/values/VArrayString.h"
#include "toolbox/values/VArrayWord.h"
#include "toolbox/foundation/VString.h"

namespace vemo {
namespace {

// Reads the array through GetLong, whose index runs from 1 to GetCount() inclusive, so that a
// whole array can be checked in one comparison. An empty array gives an empty vector.
std::vector<int32> Elements(const VArrayLong& array)
{
    std::vector<int32> out;
    for (int32 n = 1; n <= array.GetCount(); ++n)
        out.push_back(array.GetLong(n));
    return out;
}

// Grows the array one AppendLong at a time, so the tests that start from it depend on appending as
// well. An empty list leaves the array as constructed, without a block.
VArrayLong Make(const std::vector<int32>& values)
{
    VArrayLong array;
    for (int32 v : values)
        array.AppendLong(v);
    return array;
}

// While it lives, the process memory manager refuses every block larger
// than a heap's share (16 MB): the heaps may not grow or hand on.
class RefusingLargeBlocks {
public:
    // fSaved takes the current manager in the initializer list, before the body overwrites the
    // static pointer. The heap limit is set first, so the manager is already refusing when it is
    // installed.
    RefusingLargeBlocks() : fManager(VCppMemMgr::eAllocatorToolboxHeaps), fSaved(VObject::sCppMemMgr)
    {
        fManager.SetHeapsOnly(true);
        VObject::sCppMemMgr = &fManager;
    }
    // The destructor body runs before fManager is destroyed, so the static pointer never names a
    // dead manager. Blocks have to be freed under the manager that gave them, so arrays should not
    // gain or lose one across this point.
    ~RefusingLargeBlocks() { VObject::sCppMemMgr = fSaved; }
    // A copy would restore the saved pointer a second time, possibly while another guard is still
    // in force.
    RefusingLargeBlocks(const RefusingLargeBlocks&) = delete;
    RefusingLargeBlocks& operator=(const RefusingLargeBlocks&) = delete;

    // At 4 bytes each these are 20,971,520 bytes: above the 16 MB limit but far inside 32 bits, so
    // a refusal comes from the memory manager and not from the size arithmetic.
    static constexpr int32 kTooManyLongs = 5 * 1024 * 1024;  // 20 MB

private:
    VCppMemMgr fManager;
    VCppMemMgr* fSaved;
};

TEST(VArrayValue, NewArrayIsEmptyWithoutBlock)
{
    VArrayLong array;
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetDataSize(), 0);
    EXPECT_EQ(array.LockAndGetData(), nullptr);
    EXPECT_TRUE(array.IsDirty());
    EXPECT_FALSE(array.IsNull());
    // The array object itself answers VK_DEFAULT; its real kind is found through the value info,
    // as the next expectation shows.
    EXPECT_EQ(array.GetValueKind(), VK_DEFAULT);
    EXPECT_EQ(array.GetValueInfo()->GetKind(), VK_ARRAY_LONG);
    // A negative count in the constructor is taken as zero, the same rule that SetCount follows
    // below.
    VArrayLong none(-3);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.GetDataSize(), 0);
}

TEST(VArrayValue, SetCountZeroFillsAndShrinks)
{
    VArrayLong array(3);
    EXPECT_EQ(Elements(array), (std::vector<int32>{0, 0, 0}));
    EXPECT_EQ(array.GetDataSize(), 12);
    // The value comes first and the one-based index second. The 9 goes into slot 3, which the
    // shrink to 2 cuts off; growing to 4 must then show 0 there and not the stale 9.
    array.FromLong(9, 3);
    ASSERT_TRUE(array.SetCount(2));
    EXPECT_EQ(array.GetDataSize(), 8);
    ASSERT_TRUE(array.SetCount(4));
    EXPECT_EQ(Elements(array), (std::vector<int32>{0, 0, 0, 0})) << "regrown slots are zero";
    // A negative count is not an error: it empties the array, frees the data size and reports
    // success.
    ASSERT_TRUE(array.SetCount(-5));
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetDataSize(), 0);
    ASSERT_TRUE(array.SetCount(0));
}

TEST(VArrayValue, SetDataSizeKeepsTheCount)
{
    // Byte elements take one byte each, so the data size of 10 with a count of 2 shows that the
    // block may be larger than the elements need. Code that derives the count from the data size
    // would be wrong here.
    VArrayByte array(2);
    ASSERT_TRUE(array.SetDataSize(10));
    EXPECT_EQ(array.GetDataSize(), 10);
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_FALSE(array.SetDataSize(-1));
    EXPECT_EQ(array.GetDataSize(), 10);
}

TEST(VArrayValue, InsertTable)
{
    const struct {
        std::vector<int32> start;
        int32 position;
        int32 n;
        bool ok;
        std::vector<int32> expected;
    } cases[] = {
        {{5, 6}, 1, 1, true, {0, 5, 6}},
        {{5, 6}, 2, 2, true, {5, 0, 0, 6}},
        {{5, 6}, 3, 2, true, {5, 6, 0, 0}},
        {{}, 1, 3, true, {0, 0, 0}},
        {{5, 6}, 3, 0, true, {5, 6}},
        // Positions outside 1..count + 1 and negative lengths are refused.
        {{5, 6}, 0, 1, false, {5, 6}},
        {{5, 6}, 4, 1, false, {5, 6}},
        {{5, 6}, -7, 1, false, {5, 6}},
        {{5, 6}, 1, -1, false, {5, 6}},
    };
    // New slots go in before the given position and are zero. With {5, 6}, position 2 and length
    // 2, the 5 stays in slot 1 and the 6 moves from slot 2 to slot 4. Position count + 1 appends,
    // and a length of 0 succeeds without a change.
    for (const auto& row : cases) {
        VArrayLong array = Make(row.start);
        EXPECT_EQ(array.Insert(row.position, row.n), row.ok) << row.position << "," << row.n;
        EXPECT_EQ(Elements(array), row.expected) << row.position << "," << row.n;
    }
}

namespace {

// An array that claims the largest count without holding a block, to try
// the count arithmetic at its end.
class FullArray : public VArrayLong {
public:
    // Only the count field is written. There is no memory behind it, so any element access on this
    // object would be out of bounds; the tests may only make calls that are refused first.
    FullArray() { _SetCountField(std::numeric_limits<int32>::max()); }
    // This body runs before the base destructors, which therefore find a count of 0 that agrees
    // with the missing block.
    ~FullArray() override { _SetCountField(0); }
};

}  // namespace

TEST(VArrayValue, InsertAtTheLargestCountIsRefused)
{
    FullArray full;
    // One more element would take the count past the int32 range. Position 1 and the largest value
    // are valid positions for this count, so only the length can refuse them; the smallest value
    // is refused as a position too.
    for (int32 position : {1, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::min()}) {
        EXPECT_FALSE(full.Insert(position, 1)) << position;
        EXPECT_EQ(full.GetCount(), std::numeric_limits<int32>::max()) << position;
    }
    // A failed append answers the unchanged count, so the result alone does not tell a caller that
    // nothing was added; it has to be compared with the count before.
    EXPECT_EQ(full.AppendLong(5), std::numeric_limits<int32>::max());
}

TEST(VArrayValue, DeleteTable)
{
    const struct {
        int32 position;
        int32 n;
        std::vector<int32> expected;
    } cases[] = {
        {2, 1, {1, 3, 4}},
        {1, 2, {3, 4}},
        {3, 2, {1, 2}},
        {1, 4, {}},
        // Ranges that are not inside 1..count delete nothing.
        {0, 1, {1, 2, 3, 4}},
        {4, 2, {1, 2, 3, 4}},
        {5, 1, {1, 2, 3, 4}},
        {2, 0, {1, 2, 3, 4}},
        {2, -1, {1, 2, 3, 4}},
    };
    // A range that is only partly inside is dropped whole, not clipped: position 4 with length 2
    // would end at slot 5 of 4, so even slot 4 stays.
    for (const auto& row : cases) {
        VArrayLong array = Make({1, 2, 3, 4});
        array.Delete(row.position, row.n);
        EXPECT_EQ(Elements(array), row.expected) << row.position << "," << row.n;
        // The block shrinks with the count. Deleting 2 of the 4 elements leaves 2 * 4 = 8 bytes.
        EXPECT_EQ(array.GetDataSize(), static_cast<int32>(row.expected.size() * 4));
    }
    VArrayLong empty;
    empty.Delete(1, 1);
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(VArrayValue, MoveElementsOverlapsInBothDirections)
{
    VArrayLong up = Make({1, 2, 3, 4, 5});
    // The arguments are source, destination and number, and the slots here count from 0, unlike
    // the element index. Slots 0..2 go to 1..3; copying from the front would overwrite the 2
    // before it was read and smear the 1 upwards.
    up.MoveElements(0, 1, 3);
    EXPECT_EQ(Elements(up), (std::vector<int32>{1, 1, 2, 3, 5}));
    VArrayLong down = Make({1, 2, 3, 4, 5});
    // Slots 2..4 go to 0..2. The source slots that are not overwritten keep their values, so 4 and
    // 5 appear twice.
    down.MoveElements(2, 0, 3);
    EXPECT_EQ(Elements(down), (std::vector<int32>{3, 4, 5, 4, 5}));
    // Out-of-range moves do nothing.
    VArrayLong same = Make({1, 2, 3});
    // In order: a destination ending at slot 3 of an array whose last slot is 2, a negative
    // source, a move onto itself and a length of 0.
    same.MoveElements(1, 2, 2);
    same.MoveElements(-1, 0, 1);
    same.MoveElements(0, 0, 2);
    same.MoveElements(0, 1, 0);
    EXPECT_EQ(Elements(same), (std::vector<int32>{1, 2, 3}));
}

TEST(VArrayValue, AppendsStoreThroughTheSetterChain)
{
    VArrayLong longs;
    // An append answers the new count, which is also the one-based index of the element just
    // added.
    EXPECT_EQ(longs.AppendLong(7), 1);
    EXPECT_EQ(longs.GetLong(1), 7);
    EXPECT_EQ(longs.AppendBoolean(1), 2);
    EXPECT_EQ(longs.AppendByte(-3), 3);
    EXPECT_EQ(longs.AppendWord(300), 4);
    EXPECT_EQ(longs.AppendReal(2.5), 5) << "the element is added, the real not stored";
    // A string is not converted either: the slot is added and stays 0, not 8.
    EXPECT_EQ(longs.AppendString(VString("8")), 6);
    EXPECT_EQ(Elements(longs), (std::vector<int32>{7, 1, -3, 300, 0, 0}));

    VArrayReal reals;
    reals.AppendLong(7);
    // 2 to the power 40 does not fit 32 bits but is exact in a double, so this fails if the value
    // passes through a 32-bit setter on its way.
    reals.AppendLong8(int64{1} << 40);
    reals.AppendReal(0.5);
    EXPECT_EQ(reals.GetReal(1), 7.0);
    EXPECT_EQ(reals.GetReal(2), 1099511627776.0);
    EXPECT_EQ(reals.GetReal(3), 0.5);
}

TEST(VArrayValue, CopyTakesTheSameKindOnly)
{
    VArrayLong source = Make({4, 5, 6});
    VArrayLong copy;
    ASSERT_TRUE(copy.Copy(source));
    EXPECT_EQ(Elements(copy), (std::vector<int32>{4, 5, 6}));
    // Changing the source afterwards shows that the copy has a block of its own.
    source.FromLong(0, 1);
    EXPECT_EQ(copy.GetLong(1), 4);
    VArrayLong assigned;
    assigned = copy;
    EXPECT_EQ(Elements(assigned), (std::vector<int32>{4, 5, 6}));
    std::unique_ptr<VValue> clone(copy.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Elements(static_cast<VArrayLong&>(*clone)), (std::vector<int32>{4, 5, 6}));

    // Slots of another kind are not this array's elements.
    VArrayByte bytes(10);
    // A refused copy does not keep the old elements: the target held 4, 5, 6 and is empty
    // afterwards. Callers that need the old contents must check the kind beforehand.
    EXPECT_FALSE(copy.Copy(bytes));
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_EQ(copy.GetDataSize(), 0);
    VArrayWord words(2);
    EXPECT_FALSE(words.Copy(source));
    EXPECT_EQ(words.GetCount(), 0);
}

TEST(VArrayValue, ClearAndDestroyEmpty)
{
    VArrayLong array = Make({1, 2});
    array.Clear();
    EXPECT_EQ(array.GetCount(), 0);
    array.AppendLong(3);
    array.Destroy();
    EXPECT_EQ(array.GetCount(), 0);
    int dummy = 0;
    // Getting the same pointer back means that loading consumed no bytes and writing produced
    // none.
    EXPECT_EQ(array.LoadFromPtr(&dummy, false), &dummy);
    EXPECT_EQ(array.WriteToPtr(&dummy, false, 0), &dummy);
}

TEST(VArrayValue, RefusedGrowthKeepsCountAndBlockInStep)
{
    VArrayLong array = Make({1, 2, 3});
    {
        RefusingLargeBlocks refusing;
        // Both ways of growing are tried under the guard. The checks on the contents follow after
        // its scope, when the usual manager is back.
        EXPECT_FALSE(array.SetCount(RefusingLargeBlocks::kTooManyLongs));
        EXPECT_FALSE(array.Insert(2, RefusingLargeBlocks::kTooManyLongs));
    }
    EXPECT_EQ(Elements(array), (std::vector<int32>{1, 2, 3}));
    EXPECT_EQ(array.GetDataSize(), 12);
    // A count whose byte size does not fit 32 bits is refused before any
    // allocation.
    EXPECT_FALSE(array.SetCount(0x40000000));
    // 0x40000000 elements of 4 bytes are exactly 2 to the power 32, which wraps to 0 in 32 bits.
    // Without the check the request would look like one for no memory at all.
    EXPECT_EQ(array.GetCount(), 3);
    // Position 4 is count + 1 and thus valid; it is the sum 3 + 0x7FFFFFFF that does not fit an
    // int32.
    EXPECT_FALSE(array.Insert(4, 0x7FFFFFFF));
    EXPECT_EQ(array.GetCount(), 3);
}

TEST(VArrayValue, AppendThatCannotGrowOverwritesNothing)
{
    // Built before the guard, because this array already takes nearly 20 MB. One more element
    // needs a block that the guarded manager refuses.
    VArrayLong array(RefusingLargeBlocks::kTooManyLongs - 1);
    array.FromLong(42, array.GetCount());
    const int32 count = array.GetCount();
    {
        RefusingLargeBlocks refusing;
        // The old count comes back and still names the last element. If the append stored its
        // value at that index regardless, the 42 would be lost.
        EXPECT_EQ(array.AppendLong(7), count);
    }
    EXPECT_EQ(array.GetLong(count), 42);
}

TEST(VArrayValue, RefusedCopyLeavesTheArrayEmpty)
{
    VArrayLong source(RefusingLargeBlocks::kTooManyLongs);
    // Empty, so that no block of the usual manager is freed by the other.
    VArrayLong copy;
    {
        RefusingLargeBlocks refusing;
        EXPECT_FALSE(copy.Copy(source));
    }
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_EQ(copy.GetDataSize(), 0);
}

TEST(VArrayValue, SortRangesAndRefusals)
{
    const struct {
        int32 first;
        int32 last;
        std::vector<int32> expected;
    } cases[] = {
        {1, 5, {1, 2, 3, 4, 5}}, {2, 4, {5, 2, 3, 4, 1}}, {2, 2, {5, 4, 3, 2, 1}},
        {3, 2, {5, 4, 3, 2, 1}}, {0, 2, {5, 4, 3, 2, 1}}, {1, 6, {5, 4, 3, 2, 1}},
    };
    // Both bounds are one-based and inclusive: 2..4 sorts only the middle three, so 5 and 1 keep
    // their places. One slot, a reversed range, and a bound below 1 or above the count change
    // nothing.
    for (const auto& row : cases) {
        VArrayLong array = Make({5, 4, 3, 2, 1});
        // Through the base sort (the element comparison), and through QSort.
        array.VArrayValue::Sort(row.first, row.last, 0);
        EXPECT_EQ(Elements(array), row.expected) << row.first << ".." << row.last;
        VArrayLong typed = Make({5, 4, 3, 2, 1});
        typed.Sort(row.first, row.last, 0);
        EXPECT_EQ(Elements(typed), row.expected) << row.first << ".." << row.last;
    }
    VArrayLong two = Make({2, 1});
    two.Sort(1, 2, 0);
    EXPECT_EQ(Elements(two), (std::vector<int32>{1, 2}));
    // The third argument is the direction: 0 sorts ascending, nonzero descending.
    two.Sort(1, 2, 1);
    EXPECT_EQ(Elements(two), (std::vector<int32>{2, 1}));
}

TEST(VArrayValue, SelectionAndQuicksortBothOrderFully)
{
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // With only the values -10 to 9, the larger arrays are full of duplicates, which puts equal
    // elements on both sides of a partition. The cast to int32 comes before the subtraction, since
    // an unsigned result would wrap below zero.
    for (int32 size : {2, 3, 9, 10, 11, 50, 1000}) {
        for (uint8 descending : {uint8{0}, uint8{1}}) {
            std::vector<int32> values(static_cast<size_t>(size));
            for (auto& v : values)
                v = static_cast<int32>(random() % 20) - 10;
            VArrayLong base = Make(values);
            VArrayLong typed = Make(values);
            // The qualified name selects the base class's sort although the object is a
            // VArrayLong; the plain call on the next line takes the typed one.
            base.VArrayValue::Sort(1, size, descending);
            typed.Sort(1, size, descending);
            std::vector<int32> expected = values;
            if (descending != 0) {
                std::sort(expected.begin(), expected.end(), std::greater<>());
            } else {
                std::sort(expected.begin(), expected.end());
            }
            EXPECT_EQ(Elements(base), expected) << size;
            EXPECT_EQ(Elements(typed), expected) << size;
        }
    }
}

// Records how often the sort asks for the data block.
class CountingSortable : public ISortable {
public:
    void* LockAndGetData() const override
    {
        ++fLocks;
        return nullptr;
    }
    void SwapElements(uint8*, int32, int32) override { ++fSwaps; }
    CompareResult CompareElements(uint8*, int32, int32) override { return CR_EQUAL; }
    // Mutable because LockAndGetData is const and still has to count.
    mutable int fLocks = 0;
    int fSwaps = 0;
};

TEST(VArrayValue, MultiCriteriaSortOfOneSlotDoesNothing)
{
    CountingSortable sortable;
    ISortable* list[] = {&sortable, nullptr};
    const uint8 flags[] = {0};
    // The list ends with a null pointer, with one direction flag for each criterion. The bounds
    // are zero-based slots, unlike those of Sort, and 3..3 is a single slot. It has to return
    // before it asks for the data, which is null here.
    ISortable::MultiCriteriaQSort(list, flags, 1, 3, 3);
    EXPECT_EQ(sortable.fLocks, 0);
    EXPECT_EQ(sortable.fSwaps, 0);
}

TEST(VArrayValue, TwoCriteriaOrderWithinEqualGroups)
{
    const std::vector<int32> keys = {2, 1, 2, 1, 2, 1, 3, 3, 1, 2, 3, 1};
    const std::vector<int32> seconds = {5, 3, 1, 9, 2, 7, 4, 8, 1, 6, 0, 2};
    for (uint8 secondDescending : {uint8{0}, uint8{1}}) {
        VArrayLong a = Make(keys);
        VArrayLong b = Make(seconds);
        // This array is no criterion. It holds each row's original index and is swapped along, so
        // the rows can be traced back after the sort.
        VArrayLong carried = Make({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        ISortable* list[] = {&a, &b, &carried, nullptr};
        const uint8 flags[] = {0, secondDescending};
        // Two of the three arrays are criteria. For key 1 the original rows 1, 3, 5, 8 and 11 have
        // the seconds 3, 9, 7, 1 and 2, so ascending order must leave carried at 8, 11, 1, 5, 3.
        ISortable::MultiCriteriaQSort(list, flags, 2, 0, a.GetCount() - 1);
        for (int32 n = 1; n <= a.GetCount(); ++n) {
            const int32 row = carried.GetLong(n);
            EXPECT_EQ(a.GetLong(n), keys[static_cast<size_t>(row)]);
            EXPECT_EQ(b.GetLong(n), seconds[static_cast<size_t>(row)]);
            if (n > 1) {
                EXPECT_LE(a.GetLong(n - 1), a.GetLong(n));
                // The second array is ordered only inside a run of equal keys; across runs it may
                // go either way.
                if (a.GetLong(n - 1) == a.GetLong(n)) {
                    if (secondDescending != 0) {
                        EXPECT_GE(b.GetLong(n - 1), b.GetLong(n));
                    } else {
                        EXPECT_LE(b.GetLong(n - 1), b.GetLong(n));
                    }
                }
            }
        }
    }
}

TEST(VArrayValue, SynchronizedSortKeepsRowsTogether)
{
    std::mt19937 random(3);
    std::vector<int32> keys(40);
    for (auto& k : keys)
        k = static_cast<int32>(random() % 1000);
    VArrayLong first = Make(keys);
    VArrayLong rows;
    VArrayString texts;
    for (int32 n = 1; n <= first.GetCount(); ++n) {
        // Row numbers start at 1 here, hence the row - 1 when the keys are looked up below. The
        // texts hold the same keys in decimal, so an array of another element type has to follow
        // the order too.
        rows.AppendLong(n);
        VString text;
        text.FromLong(keys[static_cast<size_t>(n - 1)]);
        texts.AppendString(text);
    }
    VArrayValue::SynchronizedSort(1, &first, &rows, &texts);
    for (int32 n = 1; n <= first.GetCount(); ++n) {
        const int32 row = rows.GetLong(n);
        EXPECT_EQ(first.GetLong(n), keys[static_cast<size_t>(row - 1)]);
        VString text;
        texts.GetString(text, n);
        EXPECT_EQ(text.GetLong(), first.GetLong(n));
        if (n > 1) {
            EXPECT_GE(first.GetLong(n - 1), first.GetLong(n));
        }
    }

    // A further array shorter than the first has no slots for the order.
    VArrayLong unsorted = Make({3, 1, 2});
    VArrayLong shorter = Make({1, 2});
    // The whole sort is given up, not just the short array: the first one keeps 3, 1, 2 as well.
    VArrayValue::SynchronizedSort(0, &unsorted, &shorter, nullptr);
    EXPECT_EQ(Elements(unsorted), (std::vector<int32>{3, 1, 2}));
    EXPECT_EQ(Elements(shorter), (std::vector<int32>{1, 2}));
    VArrayValue::SynchronizedSort(0, nullptr);
}

TEST(VArrayValue, UnsortScramblesRepeatably)
{
    VArrayLong five = Make({1, 2, 3, 4, 5});
    five.Unsort();
    // The exact order is fixed, so a change to the scramble's steps fails here. The second array
    // of five shows that no state carries over from one call to the next.
    EXPECT_EQ(Elements(five), (std::vector<int32>{5, 3, 2, 4, 1}));
    VArrayLong one = Make({1});
    one.Unsort();
    EXPECT_EQ(Elements(one), (std::vector<int32>{1}));
    VArrayLong again = Make({1, 2, 3, 4, 5});
    again.Unsort();
    EXPECT_EQ(Elements(again), Elements(five));
}

}  // namespace
}  // namespace vemo
