/*
 * Provides the storage and ordering that arrays of fixed-size slots share: one memory block that
 * follows the element count, and a sort that can reorder several arrays together. Insert, Delete
 * and Sort take 1-based element numbers, the block helpers 0-based slots. The block changes size
 * in _ResizeBlock, which keeps fData and fDataSize in step. The helpers treat slots as raw bytes,
 * so DeleteElements has to run before slots that own something are dropped. Sorting works through
 * the compare and swap calls of ISortable, on block pointers fetched once at the start.
 */
#include "toolbox/values/VArrayValue.h"

#include <cstring>
#include <limits>

#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

namespace {

constexpr OsType kArrayTag = MakeOsType("varr");
constexpr OsType kSortTag = MakeOsType("sort");
// The first array and at most 14 more.
constexpr int32 kMaxSynchronizedArrays = 15;

}  // namespace

// ---------------------------------------------------------------------------
// ISortable

void* ISortable::LockAndGetData() const
{
    // An object that keeps this default gets null as the data argument of its SwapElements and
    // CompareElements, and must find its slots by itself.
    return nullptr;
}

void ISortable::UnlockData() const {}

void ISortable::MultiCriteriaSwap(ISortable** list, void** data, int32 a, int32 b)
{
    for (int32 k = 0; list[k] != nullptr; ++k)
        list[k]->SwapElements(static_cast<uint8*>(data[k]), a, b);
}

CompareResult ISortable::MultiCriteriaCompare(ISortable** list, void** data, const uint8* descending, int32 criteria,
                                              int32 a, int32 b)
{
    for (int32 k = 0; k < criteria; ++k) {
        const CompareResult result = list[k]->CompareElements(static_cast<uint8*>(data[k]), a, b);
        if (result != CR_EQUAL) {
            if (descending[k] == 0)
                return result;
            // Only a decided result is reversed: for a descending key CR_BIGGER becomes
            // CR_SMALLER. Equal slots go on to the next key whatever the direction.
            return result == CR_BIGGER ? CR_SMALLER : CR_BIGGER;
        }
    }
    return CR_EQUAL;
}

void ISortable::MultiCriteriaQSort(ISortable** list, const uint8* descending, int32 criteria, int32 first, int32 last)
{
    if (last - first < 1)
        return;
    int32 objects = 0;
    while (list[objects] != nullptr)
        ++objects;
    // The comparison indexes the list up to `criteria` without looking for the null end, so there
    // may not be more keys than objects. An empty list is refused here too, as no criteria count
    // fits it.
    if (criteria < 1 || criteria > objects)
        return;
    VCppMemMgr* manager = VObject::GetMainMemMgr();
    if (manager == nullptr)
        return;
    auto** data = static_cast<void**>(manager->Malloc(sizeof(void*) * static_cast<size_t>(objects), false, kSortTag));
    if (data == nullptr)
        return;
    // The block pointers are taken once and used for the whole sort, so no object may reallocate
    // its block until the sort ends. All early returns lie before this step, so none of them skips
    // an UnlockData.
    for (int32 k = 0; k < objects; ++k)
        data[k] = list[k]->LockAndGetData();

    auto compare = [&](int32 a, int32 b) { return MultiCriteriaCompare(list, data, descending, criteria, a, b); };
    auto swap = [&](int32 a, int32 b) { MultiCriteriaSwap(list, data, a, b); };

    // A distance below 9 means at most nine slots. Each pass moves the biggest remaining slot to
    // the end of the open range.
    if (last - first < 9) {
        for (int32 end = last; end > first; --end) {
            int32 max = first;
            for (int32 j = first + 1; j <= end; ++j) {
                if (compare(j, max) == CR_BIGGER)
                    max = j;
            }
            swap(max, end);
        }
    } else {
        sort_detail::PendingRanges<int32> pending;
        int32 left = first;
        int32 right = last;
        for (;;) {
            // The middle slot becomes the pivot and is parked in slot `left`. Both scans compare
            // against that slot by number, since the values are unknown here, so it must stay put
            // until the partition ends. For 0..9 the middle is slot 5.
            swap(left + (right + 1 - left) / 2, left);
            int32 i = left;
            int32 j = right + 1;
            for (;;) {
                // The bounds are tested before the comparison, so neither scan compares a slot
                // outside the range. Slots equal to the pivot are passed over by both scans.
                do
                    ++i;
                while (i <= right && compare(i, left) != CR_BIGGER);
                do
                    --j;
                while (j > left && compare(j, left) != CR_SMALLER);
                if (j < i)
                    break;
                swap(i, j);
            }
            // Slot j is the last one not bigger than the pivot, so this swap puts the pivot in its
            // final place. With the values 0 to 9 already in order, the scans end at i = 6 and j =
            // 5, leaving 0..4 and 6..9 to sort; 6..9 is smaller and comes next, while 0..4 waits.
            swap(left, j);

            if (!pending.Next(left, right, i, j))
                break;
        }
    }

    for (int32 k = 0; k < objects; ++k)
        list[k]->UnlockData();
    manager->Free(data);
}

// ---------------------------------------------------------------------------
// VArrayValue

VArrayValue::~VArrayValue()
{
    // Only the block is released, without a call to DeleteElements. A class whose slots own
    // something has to release it in its own destructor.
    VMemory::DisposePtr(fData);
}

void VArrayValue::Clear()
{
    SetCount(0);
}

const void* VArrayValue::LoadFromPtr(const void* data, bool /*reserved*/)
{
    // No bytes are consumed: the pointer comes back where it was, as it does from WriteToPtr.
    return data;
}

void* VArrayValue::WriteToPtr(void* data, bool /*reserved*/, size_t /*maxBytes*/) const
{
    return data;
}

// Sets the block to exactly `bytes` and leaves fCount alone, so callers must bring the count into
// line. Sizes are limited to the int32 range because fDataSize is an int32. On failure the pointer
// and the size stay as they were.
bool VArrayValue::_ResizeBlock(int64 bytes)
{
    if (bytes < 0 || bytes > std::numeric_limits<int32>::max())
        return false;
    if (bytes == fDataSize && (bytes == 0 || fData != nullptr))
        return true;
    if (bytes == 0) {
        VMemory::DisposePtr(fData);
        fData = nullptr;
        fDataSize = 0;
        return true;
    }
    const auto size = static_cast<size_t>(bytes);
    if (fData == nullptr) {
        auto* block = static_cast<uint8*>(VMemory::NewPtrClear(size, kArrayTag));
        if (block == nullptr)
            return false;
        fData = block;
    } else {
        // A failed resize keeps the former block: count and block stay in step.
        auto* block = static_cast<uint8*>(VMemory::SetPtrSize(fData, size));
        if (block == nullptr)
            return false;
        fData = block;
        // A new block arrives cleared, but the bytes gained by a resize have to be zeroed here.
        // Zero is what makes a pointer slot empty.
        if (bytes > fDataSize)
            std::memset(fData + fDataSize, 0, static_cast<size_t>(bytes - fDataSize));
    }
    fDataSize = static_cast<int32>(bytes);
    return true;
}

bool VArrayValue::SetDataSize(int32 bytes)
{
    return _ResizeBlock(bytes);
}

bool VArrayValue::SetCount(int32 n)
{
    const int32 newCount = n < 0 ? 0 : n;
    const int32 oldCount = fCount;
    if (newCount == oldCount)
        return true;
    // The product is formed in 64 bits: 300,000,000 slots of 8 bytes need 2,400,000,000 bytes,
    // which is above 2,147,483,647 and is refused before anything changes.
    const int64 bytes = static_cast<int64>(newCount) * fElemSize;
    if (bytes > std::numeric_limits<int32>::max())
        return false;
    // Dropped elements are released while their slots are still in the block; after the resize
    // they could no longer be reached.
    if (newCount < oldCount)
        DeleteElements(newCount, oldCount - newCount);
    if (!_ResizeBlock(bytes))
        return false;
    // Slots gained are zero, also when the block was larger than the count.
    if (newCount > oldCount && fData != nullptr && fElemSize > 0) {
        std::memset(fData + static_cast<size_t>(oldCount) * fElemSize, 0,
                    static_cast<size_t>(newCount - oldCount) * fElemSize);
    }
    fCount = newCount;
    return true;
}

bool VArrayValue::Insert(int32 position, int32 n)
{
    const int32 oldCount = fCount;
    if (position < 1 || static_cast<int64>(position) > static_cast<int64>(oldCount) + 1 || n < 0)
        return false;
    if (n == 0)
        return true;
    if (n > std::numeric_limits<int32>::max() - oldCount)
        return false;
    // The count has to grow first, because MoveElements refuses a target beyond fCount. Inserting
    // 3 at position 2 of 5 makes the count 8, moves slots 1..4 to 4..7 and clears slots 1..3.
    if (!SetCount(oldCount + n))
        return false;
    if (position <= oldCount)
        MoveElements(position - 1, position - 1 + n, oldCount - position + 1);
    // The gap still holds copies of moved slots. They are cleared and not deleted, as the elements
    // live on in their new places.
    InitElements(position - 1, n);
    return true;
}

void VArrayValue::Delete(int32 position, int32 n)
{
    // The range must lie wholly inside the array; it is not cut to fit. With 5 elements, deleting
    // 2 from position 5 does nothing.
    if (fData == nullptr || position < 1 || n < 1 || n > fCount - position + 1)
        return;
    // The order matters: release the elements, close the gap, then lower the count, since
    // MoveElements checks against the old fCount. Deleting 2 at position 2 of 5 releases slots
    // 1..2, moves slots 3..4 to 1..2 and clears slots 3..4.
    DeleteElements(position - 1, n);
    if (fCount >= position + n)
        MoveElements(position + n - 1, position - 1, fCount - (position + n) + 1);
    const int32 newCount = fCount - n;
    // The vacated tail holds copies of moved slots: clear it before it leaves
    // the count, so that no slot beyond the count refers to a live element.
    InitElements(newCount, n);
    fCount = newCount;
    // The result can be ignored: if shrinking fails, the larger block stays valid and its spare
    // slots are already zero.
    _ResizeBlock(static_cast<int64>(newCount) * fElemSize);
}

void VArrayValue::MoveElements(int32 from, int32 to, int32 n)
{
    if (from < 0 || to < 0 || n < 1 || from == to || fData == nullptr || fElemSize <= 0)
        return;
    if (static_cast<int64>(from) + n > fCount || static_cast<int64>(to) + n > fCount)
        return;
    // The two ranges may overlap when a gap is opened or closed, which memmove allows and memcpy
    // does not.
    std::memmove(fData + static_cast<size_t>(to) * fElemSize, fData + static_cast<size_t>(from) * fElemSize,
                 static_cast<size_t>(n) * fElemSize);
}

void VArrayValue::InitElements(int32 first, int32 n)
{
    if (first < 0 || n < 1 || fData == nullptr || fElemSize <= 0)
        return;
    // The range is checked against the block size, not the count. The bytes are zeroed without
    // releasing anything, so owned elements must have been moved or deleted before.
    const int64 end = (static_cast<int64>(first) + n) * fElemSize;
    if (end > fDataSize)
        return;
    std::memset(fData + static_cast<size_t>(first) * fElemSize, 0, static_cast<size_t>(n) * fElemSize);
}

// Plain slots own nothing, so there is nothing to release here.
void VArrayValue::DeleteElements(int32 /*first*/, int32 /*n*/) {}

bool VArrayValue::_CopyBlock(const VArrayValue& source)
{
    // Copying onto itself has to stop here, since the next step empties this array.
    if (&source == this)
        return true;
    if (fCount > 0)
        SetCount(0);
    // Another kind's slots are not this array's elements (their size or
    // their meaning differ).
    if (source.GetValueInfo() != GetValueInfo() || source.fElemSize != fElemSize) {
        SetCount(0);
        return false;
    }
    // The source's whole block is taken, including any spare bytes beyond its count. If there is
    // no memory for it, this array ends up empty.
    if (!_ResizeBlock(source.fDataSize)) {
        SetCount(0);
        return false;
    }
    if (source.fDataSize > 0)
        std::memcpy(fData, source.fData, static_cast<size_t>(source.fDataSize));
    fCount = source.fCount;
    return true;
}

bool VArrayValue::Copy(const VArrayValue& source)
{
    return _CopyBlock(source);
}

void* VArrayValue::LockAndGetData() const
{
    return fData;
}

void VArrayValue::UnlockData() const {}

void VArrayValue::Sort(int32 first, int32 last, uint8 descending)
{
    if (first < 1 || first >= last || last > fCount)
        return;
    // MultiCriteriaQSort finds the end of the list by its null entry. Element numbers become
    // slots, so sorting 2..5 works on slots 1..4.
    ISortable* list[2] = {this, nullptr};
    const uint8 flags[1] = {descending};
    MultiCriteriaQSort(list, flags, 1, first - 1, last - 1);
}

void VArrayValue::Unsort()
{
    if (fCount < 2)
        return;
    if (static_cast<int64>(fCount - 1) * fElemSize <= 0)
        return;
    auto* scratch = static_cast<uint8*>(VMemory::NewPtr(static_cast<size_t>(fElemSize), kSortTag));
    if (scratch == nullptr)
        return;
    auto* data = static_cast<uint8*>(LockAndGetData());
    const auto size = static_cast<size_t>(fElemSize);
    int32 i = 0;
    int32 j = fCount - 1;
    // The exchange follows a fixed pattern, so the same count always gives the same rearrangement.
    // From the front i advances by 2, while j goes back by 3 and restarts at the last slot when it
    // falls below 0. With 5 elements slots 0 and 4 are exchanged, then 2 and 1.
    while (i < fCount - 1) {
        uint8* a = data + static_cast<size_t>(i) * size;
        uint8* b = data + static_cast<size_t>(j) * size;
        std::memcpy(scratch, a, size);
        std::memmove(a, b, size);
        std::memcpy(b, scratch, size);
        i += 2;
        j -= 3;
        if (j < 0)
            j = fCount - 1;
    }
    UnlockData();
    VMemory::DisposePtr(scratch);
}

int32 VArrayValue::AppendBoolean(uint8 value)
{
    // The typed setter does the storing, for the element number that _AppendWith passes to the
    // callback. The callback refers to `value` by reference, so it must not be kept beyond this
    // call. The other append methods work alike.
    return _AppendWith([&](int32 element) { FromBoolean(value, element); });
}

int32 VArrayValue::AppendByte(char value)
{
    return _AppendWith([&](int32 element) { FromByte(value, element); });
}

int32 VArrayValue::AppendWord(int16 value)
{
    return _AppendWith([&](int32 element) { FromWord(value, element); });
}

int32 VArrayValue::AppendLong(int32 value)
{
    return _AppendWith([&](int32 element) { FromLong(value, element); });
}

int32 VArrayValue::AppendLong8(int64 value)
{
    return _AppendWith([&](int32 element) { FromLong8(value, element); });
}

int32 VArrayValue::AppendReal(double value)
{
    return _AppendWith([&](int32 element) { FromReal(value, element); });
}

int32 VArrayValue::AppendDuration(const VDuration& value)
{
    return _AppendWith([&](int32 element) { FromDuration(value, element); });
}

int32 VArrayValue::AppendTime(const VTime& value)
{
    return _AppendWith([&](int32 element) { FromTime(value, element); });
}

int32 VArrayValue::AppendString(const VString& value)
{
    return _AppendWith([&](int32 element) { FromString(value, element); });
}

void VArrayValue::_SynchronizedSort(uint8 descending, VArrayValue* first, VArrayValue* const* further)
{
    if (first == nullptr)
        return;
    // One entry more than the limit, all null at first, so the list stays null-ended even with 15
    // arrays.
    ISortable* list[kMaxSynchronizedArrays + 1] = {};
    uint8 flags[kMaxSynchronizedArrays] = {};
    list[0] = first;
    int32 objects = 1;
    bool fits = true;
    // `further` must itself be null-ended unless it holds at least 14 arrays; entries after the
    // fourteenth are not looked at.
    for (; objects < kMaxSynchronizedArrays && further[objects - 1] != nullptr; ++objects) {
        // A shorter array has no slots for the reordering.
        if (further[objects - 1]->GetCount() < first->GetCount())
            fits = false;
        list[objects] = further[objects - 1];
    }
    if (!fits)
        return;
    for (int32 k = 0; k < objects; ++k)
        flags[k] = descending;
    // Only the first array is a key; the others follow its swaps. A longer array is reordered only
    // in its leading slots, as many as the first array has.
    MultiCriteriaQSort(list, flags, 1, 0, first->GetCount() - 1);
}

}  // namespace vemo
