#pragma once
// The abstract base of the typed arrays: a numbered list of elements of one
// value kind, kept side by side in one raw data block owned by the array.
// The base does everything that only needs the element size (growing and
// shrinking, inserting and deleting ranges, copying, appending, sorting and
// scrambling); reading, writing, comparing and finding elements, and the
// stream form, belong to the typed arrays.
//
// Element numbers of the public accessors are 1-based; MoveElements,
// InitElements, DeleteElements, SwapElements, CompareElements and the sorts
// take 0-based slot numbers. Bytes that the block gains are always zero.

#include <limits>

#include "toolbox/values/VArraySort.h"
#include "toolbox/values/VValueMultiple.h"

namespace vemo {

class VDuration;
class VTime;

// The relation Find looks for between an element and the searched value.
enum CompareMethod : int32 {
    CM_EQUAL = 0,
    CM_SMALLER = 1,           // element < value
    CM_SMALLER_OR_EQUAL = 2,  // element <= value
    CM_BIGGER = -1,           // element > value
    CM_BIGGER_OR_EQUAL = -2,  // element >= value
};

class VArrayValue : public VValueMultiple, public ISortable {
public:
    VArrayValue() = default;
    VArrayValue(const VArrayValue&) = delete;
    VArrayValue& operator=(const VArrayValue&) = delete;
    // Frees the block; owning arrays free their elements first.
    ~VArrayValue() override;

    void Clear() override;
    int32 GetCount() const override { return fCount; }
    // Arrays have no packed form: nothing is read or written.
    const void* LoadFromPtr(const void* data, bool reserved) override;
    void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const override;

    virtual ValueKind GetElemValueKind() const = 0;
    // Makes the array hold max(n, 0) elements; new elements are zero (or
    // empty). False, with count and block as they were, when the block
    // cannot be resized or its size would not fit 32 bits.
    virtual bool SetCount(int32 n);
    // Inserts n zero elements before element `position` (count + 1 appends).
    // False, with nothing changed, for a position outside 1..count + 1, a
    // negative n, or when the array cannot grow.
    virtual bool Insert(int32 position, int32 n);
    // Removes elements position..position + n - 1; a range that is not
    // inside 1..count removes nothing.
    virtual void Delete(int32 position, int32 n);
    // -1 when nothing passes.
    virtual int32 Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const = 0;
    // Sorts elements first..last (1-based); nothing unless
    // 1 <= first < last <= count.
    virtual void Sort(int32 first, int32 last, uint8 descending);
    // Scrambles the order in a fixed, repeatable way.
    virtual void Unsort();
    virtual void FromValue(const VValueSingle& value, int32 element) = 0;
    virtual void GetValue(VValueSingle& value, int32 element) const = 0;
    // A new single value holding the element, owned by the caller.
    virtual VValueSingle* CloneValue(int32 element) const = 0;
    // Replaces the content by a copy of an array of the same kind. False, the
    // array then empty, when the kinds differ or memory runs out.
    virtual bool Copy(const VArrayValue& source);
    void* LockAndGetData() const override;
    void UnlockData() const override;
    // Copies slots from..from + n - 1 onto to..to + n - 1 (one overlapping
    // move); nothing when either range leaves 0..count - 1.
    virtual void MoveElements(int32 from, int32 to, int32 n);
    // Hook called before slots are dropped or cleared: owning arrays free
    // the values of those slots.
    virtual void DeleteElements(int32 first, int32 n);
    // Zeroes slots first..first + n - 1.
    virtual void InitElements(int32 first, int32 n);

    // Resizes the block to exactly `bytes` bytes (new bytes zero); the count
    // does not change. False, the block as it was, on failure.
    bool SetDataSize(int32 bytes);
    int32 GetDataSize() const { return fDataSize; }
    bool ValidIndex(int32 n) const { return n >= 1 && n <= fCount; }
    void Destroy() { SetCount(0); }

    // Each appends one element and stores the value through the matching
    // setter; each answers the count, unchanged when the array cannot grow.
    int32 AppendBoolean(uint8 value);
    int32 AppendByte(char value);
    int32 AppendWord(int16 value);
    int32 AppendLong(int32 value);
    int32 AppendLong8(int64 value);
    int32 AppendReal(double value);
    int32 AppendDuration(const VDuration& value);
    int32 AppendTime(const VTime& value);
    int32 AppendString(const VString& value);

    // Sorts every element of `first` and applies the same reordering to the
    // further arrays (at most 14; a null pointer, when given, ends the list).
    // Only `first` is compared. Nothing is sorted when `first` is null or a
    // further array holds fewer elements than it.
    template <typename... Further>
    static void SynchronizedSort(uint8 descending, VArrayValue* first, Further... further)
    {
        static_assert(sizeof...(further) <= 15, "at most 14 further arrays and a null pointer");
        VArrayValue* const list[] = {static_cast<VArrayValue*>(further)..., nullptr};
        _SynchronizedSort(descending, first, list);
    }

protected:
    // Appends one element and stores it with `store(element number)`;
    // answers the count, unchanged when the array cannot grow.
    template <class Store>
    int32 _AppendWith(Store store)
    {
        if (fCount < std::numeric_limits<int32>::max() && Insert(fCount + 1, 1))
            store(fCount);
        return fCount;
    }

    // `further` ends with a null pointer.
    static void _SynchronizedSort(uint8 descending, VArrayValue* first, VArrayValue* const* further);

    // The block of a new array: element size as the class sets it, no block.
    explicit VArrayValue(int32 elementSize) : fElemSize(elementSize) {}

    // Resizes the block to `bytes` (0 frees it); bytes gained are zero.
    // False, the block as it was, when memory runs out.
    bool _ResizeBlock(int64 bytes);
    uint8* _Data() const { return fData; }
    int32 _ElemSize() const { return fElemSize; }
    void _SetCountField(int32 count) { fCount = count; }
    // The common part of Copy: empties this array, then takes the source's
    // element size, block and count.
    bool _CopyBlock(const VArrayValue& source);

private:
    int32 fElemSize = 0;
    int32 fCount = 0;
    uint8* fData = nullptr;
    int32 fDataSize = 0;
};

}  // namespace vemo
