/*
 * Stores booleans as packed bits and searches, moves, sorts and streams them. Public element
 * numbers start at 1 and become 0-based slots before they reach _Bit, _SetBit or the bit helpers,
 * which check no range. Methods that change the size keep the count field and the block in step
 * through BlockBytes, so the order of moving bits, resizing and setting the count matters.
 */
#include "toolbox/values/VArrayBoolean.h"

#include <algorithm>
#include <cstring>

#include "toolbox/values/VArrayElements.h"
#include "toolbox/values/VBoolean.h"

namespace vemo {

namespace {

// Bytes of the block for `count` elements: always one spare bit.
int64 BlockBytes(int32 count)
{
    // Widened to 64 bits so that adding 8 cannot overflow near the largest count. 0 to 7 elements
    // take 1 byte, 8 take 2 and 16 take 3.
    return (static_cast<int64>(std::max(count, 0)) + 8) / 8;
}

bool LoadBit(const uint8* data, int32 slot)
{
    // Slot 10 is bit 2 of byte 1: 10 >> 3 is 1 and 10 & 7 is 2.
    return ((data[slot >> 3] >> (slot & 7)) & 1) != 0;
}

void StoreBit(uint8* data, int32 slot, bool on)
{
    const auto mask = static_cast<uint8>(1u << (slot & 7));
    if (on)
        data[slot >> 3] |= mask;
    else
        data[slot >> 3] &= static_cast<uint8>(~mask);
}

// The number of set bits of every byte value.
struct BitCounts {
    uint8 fCounts[256];
    // Being constexpr, the table is filled at compile time. The entry for 13, binary 1101, is 3.
    constexpr BitCounts() : fCounts()
    {
        for (int value = 0; value < 256; ++value) {
            int bits = 0;
            for (int v = value; v != 0; v >>= 1)
                bits += v & 1;
            fCounts[value] = static_cast<uint8>(bits);
        }
    }
};

constexpr BitCounts kBitCounts;

}  // namespace

// The base starts with 0 elements so that SetCount sees a growth, which is what sizes the block
// and clears the bits.
VArrayBoolean::VArrayBoolean(int32 count) : VArrayValue(0)
{
    if (count > 0)
        SetCount(count);
}

VArrayBoolean::VArrayBoolean(const VArrayBoolean& other) : VArrayBoolean(0)
{
    Copy(other);
}

VArrayBoolean& VArrayBoolean::operator=(const VArrayBoolean& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

const VValueInfo* VArrayBoolean::GetValueInfo() const
{
    return &sInfo;
}

VValue* VArrayBoolean::Clone() const
{
    return new VArrayBoolean(*this);
}

bool VArrayBoolean::CanBeEvaluated() const
{
    return true;
}

ValueKind VArrayBoolean::GetElemValueKind() const
{
    return VK_BOOLEAN;
}

bool VArrayBoolean::_Bit(int32 slot) const
{
    return LoadBit(_Data(), slot);
}

void VArrayBoolean::_SetBit(int32 slot, bool on)
{
    StoreBit(_Data(), slot, on);
}

uint8 VArrayBoolean::GetBoolean(int32 element) const
{
    // An element out of range reads as false, so GetValue, CloneValue and CompareTo treat it as
    // false too.
    return ValidIndex(element) && _Bit(element - 1) ? 1 : 0;
}

void VArrayBoolean::FromBoolean(uint8 value, int32 element)
{
    if (ValidIndex(element))
        _SetBit(element - 1, value != 0);
}

void VArrayBoolean::FromValue(const VValueSingle& value, int32 element)
{
    FromBoolean(value.GetBoolean(), element);
}

void VArrayBoolean::GetValue(VValueSingle& value, int32 element) const
{
    value.FromBoolean(GetBoolean(element));
}

VValueSingle* VArrayBoolean::CloneValue(int32 element) const
{
    auto* value = new VBoolean;
    GetValue(*value, element);
    return value;
}

CompareResult VArrayBoolean::CompareTo(const VValueSingle& other, bool /*diacritical*/, int32 element) const
{
    const bool mine = GetBoolean(element) != 0;
    const bool theirs = other.GetBoolean() != 0;
    if (mine == theirs)
        return CR_EQUAL;
    return theirs ? CR_BIGGER : CR_SMALLER;
}

int32 VArrayBoolean::Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const
{
    return Find(value.GetBoolean(), start, forward, method);
}

int32 VArrayBoolean::Find(uint8 value, int32 start, uint8 forward, CompareMethod /*method*/) const
{
    const int32 count = GetCount();
    if (count <= 0 || start < 1 || start > count || _Data() == nullptr)
        return -1;
    const int32 step = forward != 0 ? 1 : -1;
    // One condition bounds both directions, since n leaves 1..count at whichever end the step
    // leads to.
    for (int32 n = start; n >= 1 && n <= count; n += step) {
        // The bit is compared as 0 or 1, so a value such as 2 matches no element.
        if ((_Bit(n - 1) ? 1 : 0) == value)
            return n;
    }
    return -1;
}

// Resizes the block and sets the new elements to false. The count field changes only after the
// resize succeeds, so a failed growth leaves the old count. An unchanged count returns at once,
// which is why setting 0 on a new array allocates nothing.
bool VArrayBoolean::SetCount(int32 n)
{
    const int32 newCount = std::max(n, 0);
    const int32 oldCount = GetCount();
    if (newCount == oldCount)
        return true;
    if (newCount < oldCount)
        DeleteElements(newCount, oldCount - newCount);
    if (!_ResizeBlock(BlockBytes(newCount)))
        return false;
    // New slots are cleared explicitly because bits past the old count may hold anything. Growing
    // from 5 to 30 clears slots 5 to 7 singly, bytes 1 and 2 (slots 8 to 23) at once, then slots
    // 24 to 29 singly.
    for (int32 slot = oldCount; slot < newCount; ++slot) {
        // Whole bytes at once once the slot is byte-aligned.
        if ((slot & 7) == 0 && newCount - slot >= 8) {
            const int32 bytes = (newCount - slot) / 8;
            std::memset(_Data() + (slot >> 3), 0, static_cast<size_t>(bytes));
            // One less than the slots cleared, as the loop's own increment adds the last.
            slot += bytes * 8 - 1;
            continue;
        }
        _SetBit(slot, false);
    }
    _SetCountField(newCount);
    return true;
}

void VArrayBoolean::Delete(int32 position, int32 n)
{
    const int32 count = GetCount();
    // A range that runs past the end is refused as a whole, not cut to fit.
    if (_Data() == nullptr || position < 1 || n < 1 || n > count - position + 1)
        return;
    DeleteElements(position - 1, n);
    // Closes the gap while the old count still stands, because MoveElements rejects ranges beyond
    // the count. Deleting 2 elements at position 3 of 10 moves 6 bits from slot 4 to slot 2.
    // Deleting up to the last element leaves nothing to move.
    if (count >= position + n)
        MoveElements(position + n - 1, position - 1, count - (position + n) + 1);
    _SetCountField(count - n);
    _ResizeBlock(BlockBytes(count - n));
}

void VArrayBoolean::MoveElements(int32 from, int32 to, int32 n)
{
    const int32 count = GetCount();
    if (from < 0 || to < 0 || n < 1 || from == to || _Data() == nullptr)
        return;
    // Summed in 64 bits so that a large start plus n cannot wrap around and pass the test.
    if (static_cast<int64>(from) + n > count || static_cast<int64>(to) + n > count)
        return;
    // The ranges may overlap. Moving up copies from the last bit down, and moving down from the
    // first bit up, so no source bit is overwritten before it is read.
    if (from < to) {
        for (int32 k = n - 1; k >= 0; --k)
            _SetBit(to + k, _Bit(from + k));
    } else {
        for (int32 k = 0; k < n; ++k)
            _SetBit(to + k, _Bit(from + k));
    }
}

void VArrayBoolean::InitElements(int32 first, int32 n)
{
    if (first < 0 || n < 1 || _Data() == nullptr)
        return;
    // The limit is the block's bits, not the count, so slots beyond the count can be cleared too:
    // a 2-byte block allows slots 0 to 15.
    if (static_cast<int64>(first) + n > static_cast<int64>(GetDataSize()) * 8)
        return;
    for (int32 k = 0; k < n; ++k)
        _SetBit(first + k, false);
}

void VArrayBoolean::SwapElements(uint8* data, int32 a, int32 b)
{
    const bool x = LoadBit(data, a);
    StoreBit(data, a, LoadBit(data, b));
    StoreBit(data, b, x);
}

CompareResult VArrayBoolean::CompareElements(uint8* data, int32 a, int32 b)
{
    const bool x = LoadBit(data, a);
    const bool y = LoadBit(data, b);
    if (x == y)
        return CR_EQUAL;
    return y ? CR_BIGGER : CR_SMALLER;
}

void VArrayBoolean::Sort(int32 first, int32 last, uint8 descending)
{
    const int32 count = GetCount();
    if (first < 1 || first >= last || last > count)
        return;
    if (first != 1 || last != count) {
        VArrayValue::Sort(first, last, descending);
        return;
    }
    // Only the number of true elements matters here, as equal booleans cannot be told apart. The
    // block is counted, cleared and refilled without comparing elements.
    uint8* data = static_cast<uint8*>(LockAndGetData());
    int32 trues = 0;
    const int32 fullBytes = count / 8;
    for (int32 i = 0; i < fullBytes; ++i)
        trues += kBitCounts.fCounts[data[i]];
    // The last, partly used byte is counted bit by bit so that spare bits do not add to the total.
    for (int32 slot = fullBytes * 8; slot < count; ++slot)
        trues += LoadBit(data, slot) ? 1 : 0;
    // The true elements form one run: at the front (descending) or at the
    // end (ascending). Every other bit of the block, the spare ones
    // included, is cleared.
    const int32 runStart = descending != 0 ? 0 : count - trues;
    // With 30 elements, 18 of them true, an ascending sort sets slots 12 to 29: 12 to 15 singly,
    // byte 2 at once, then 24 to 29 singly.
    const int32 runEnd = runStart + trues;
    std::memset(data, 0, static_cast<size_t>(GetDataSize()));
    int32 slot = runStart;
    while (slot < runEnd && (slot & 7) != 0)
        StoreBit(data, slot++, true);
    if (runEnd - slot >= 8) {
        const int32 bytes = (runEnd - slot) / 8;
        std::memset(data + (slot >> 3), 0xFF, static_cast<size_t>(bytes));
        slot += bytes * 8;
    }
    while (slot < runEnd)
        StoreBit(data, slot++, true);
    UnlockData();
}

void VArrayBoolean::Unsort() {}

VError VArrayBoolean::WriteToStream(VStream* stream, int32 param) const
{
    const int32 count = GetCount();
    arrays::WriteHeader(stream, param, GetValueKind(), count);
    // The length comes from the count, so 8 elements write 2 bytes, spare bits included. An empty
    // array writes no block, and ReadFromStream likewise stops after a count of 0.
    if (count > 0 && _Data() != nullptr)
        stream->PutData(_Data(), static_cast<size_t>(BlockBytes(count)));
    return stream->GetLastError();
}

VError VArrayBoolean::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 count = 0;
    const VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    if (count == 0)
        return SetCount(0) ? stream->GetLastError() : VE_MEMORY_FULL;
    // The block grows with the bytes that arrive, at most doubling each time.
    const int64 total = BlockBytes(count);
    int64 done = 0;
    while (done < total) {
        // The first-step constant counts bytes of the block here, not elements. An array of 100
        // elements needs 13 bytes and is read in one step.
        const int64 target = std::min<int64>(total, std::max<int64>(done * 2, arrays::kFirstReadElements));
        const int32 elements = target == total ? count : static_cast<int32>(target * 8 - 1);
        if (!SetCount(elements)) {
            SetCount(static_cast<int32>(done * 8));
            return VE_MEMORY_FULL;
        }
        const auto wanted = static_cast<size_t>(target - done);
        size_t got = 0;
        const VError readError = stream->GetData(_Data() + done, wanted, &got);
        done += static_cast<int64>(got);
        if (readError != VE_OK || got != wanted) {
            // The elements whose byte arrived stay.
            SetCount(static_cast<int32>(std::min<int64>(count, done * 8)));
            return readError != VE_OK ? readError : VE_STREAM_EOF;
        }
    }
    return stream->GetLastError();
}

}  // namespace vemo
