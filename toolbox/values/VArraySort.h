#pragma once
// Sorting of objects that expose numbered element slots (ISortable), and a
// quicksort of plain blocks of numbers (QSort). Both sort in place with the
// same iterative quicksort: the middle slot as pivot, a fixed stack of
// pending ranges that always continues with the smaller part, and a
// selection sort when the whole range has fewer than ten slots. Neither sort
// is stable.

#include "toolbox/values/VCompareOptions.h"

namespace vemo {

class ISortable {
public:
    ISortable() = default;
    ISortable(const ISortable&) = default;
    ISortable& operator=(const ISortable&) = default;
    virtual ~ISortable() = default;

    // The data block handed to SwapElements and CompareElements, and the end
    // of that access. No lock is taken.
    virtual void* LockAndGetData() const;
    virtual void UnlockData() const;
    // Slots are 0-based in the block given by LockAndGetData.
    virtual void SwapElements(uint8* data, int32 a, int32 b) = 0;
    virtual CompareResult CompareElements(uint8* data, int32 a, int32 b) = 0;

    // Sorts slots first..last (both included) of every object of the
    // null-ended list. The first `criteria` objects are the sort keys in
    // order of priority (a non-zero descending[k] reverses key k); every swap
    // is applied to all objects, so the others are carried along. Every
    // object must have the slots first..last.
    static void MultiCriteriaQSort(ISortable** list, const uint8* descending, int32 criteria, int32 first, int32 last);
    static void MultiCriteriaSwap(ISortable** list, void** data, int32 a, int32 b);
    // The first key that tells a and b apart decides.
    static CompareResult MultiCriteriaCompare(ISortable** list, void** data, const uint8* descending, int32 criteria,
                                              int32 a, int32 b);
};

namespace sort_detail {

// The ranges a quicksort has still to sort. After each partition the sort
// continues with the smaller part and keeps the larger one pending; the part
// continued with is never larger than half of its range, so fewer than 32
// ranges are ever pending. Index is a slot number or a pointer.
template <class Index>
class PendingRanges {
public:
    // `left`..`right` was split into left..j-1 and i..right: sets the next
    // range to sort; false when none is left.
    bool Next(Index& left, Index& right, Index i, Index j)
    {
        if (j - 1 - left < right - i) {
            if (right > i && fDepth < kDepth)
                Push(i, right);
            if (j - 1 > left) {
                right = j - 1;
                return true;
            }
        } else {
            if (j - 1 > left && fDepth < kDepth)
                Push(left, j - 1);
            if (right > i) {
                left = i;
                return true;
            }
        }
        if (fDepth == 0)
            return false;
        --fDepth;
        left = fRanges[fDepth][0];
        right = fRanges[fDepth][1];
        return true;
    }

private:
    static constexpr int32 kDepth = 32;
    void Push(Index from, Index to)
    {
        fRanges[fDepth][0] = from;
        fRanges[fDepth][1] = to;
        ++fDepth;
    }
    Index fRanges[kDepth][2];
    int32 fDepth = 0;
};

// The ordered comparisons of the scans: a value that may stay on the left
// of the pivot, and one that may stay on its right.
template <class T, bool Descending>
struct Order {
    static bool StaysLeft(const T& value, const T& pivot) { return Descending ? value >= pivot : value <= pivot; }
    static bool StaysRight(const T& value, const T& pivot) { return Descending ? value <= pivot : value >= pivot; }
    static bool Beats(const T& value, const T& best) { return Descending ? value < best : value > best; }
};

template <class T, bool Descending>
void QSortBlock(T* values, int32 count)
{
    using O = Order<T, Descending>;
    if (count < 10) {
        for (int32 end = count - 1; end > 0; --end) {
            int32 best = 0;
            for (int32 j = 1; j <= end; ++j) {
                if (O::Beats(values[j], values[best]))
                    best = j;
            }
            const T kept = values[best];
            values[best] = values[end];
            values[end] = kept;
        }
        return;
    }

    PendingRanges<T*> pending;
    T* left = values;
    T* right = values + (count - 1);
    for (;;) {
        T* middle = left + (right + 1 - left) / 2;
        const T pivot = *middle;
        *middle = *left;
        *left = pivot;
        T* i = left;
        T* j = right + 1;
        for (;;) {
            do
                ++i;
            while (i <= right && O::StaysLeft(*i, pivot));
            do
                --j;
            while (j > left && O::StaysRight(*j, pivot));
            if (j < i)
                break;
            const T kept = *i;
            *i = *j;
            *j = kept;
        }
        *left = *j;
        *j = pivot;

        // Left part left..j-1, right part i..right; slots between are final.
        if (!pending.Next(left, right, i, j))
            return;
    }
}

}  // namespace sort_detail

// Sorts `count` values in place, ascending by the natural order of T or
// descending when `descending` is non-zero. A NaN compares false with
// everything: it stops both scans of a partition and is never chosen as a
// new candidate of the selection sort.
template <class T>
void QSort(T* values, int32 count, uint8 descending)
{
    if (values == nullptr || count < 2)
        return;
    if (descending != 0)
        sort_detail::QSortBlock<T, true>(values, count);
    else
        sort_detail::QSortBlock<T, false>(values, count);
}

}  // namespace vemo
