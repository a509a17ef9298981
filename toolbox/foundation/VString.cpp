// VString: buffers, construction, copying, assignment and the growth,
// writable and release rules on which every other operation rests.

#include "toolbox/foundation/VString.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString_info.h"

namespace vemo {

namespace {

constexpr OsType kStringTag = MakeOsType("str ");
constexpr OsType kRetainedStringTag = MakeOsType("strX");

// Growth leaves about a fifth of slack, never more than this.
constexpr int64 kMaxSlack = 10485760;
// The largest block, in code units, that growth makes.
constexpr int64 kMaxBlockUnits = 2147483650;
// Requests of this many code units or more cannot be met.
constexpr int64 kMaxRequest = 2147483645;
// From this length on a block that grows goes through the system
// allocator's realloc (small blocks are faster from its thread cache).
constexpr int32 kReallocUnits = 512;

// The process memory manager: the pointer itself once the manager is made
// (growth and release are the hot paths of appends), else GetMainMemMgr,
// which makes it on first use and answers null once it is gone.
inline VCppMemMgr* StringMemMgr()
{
    VCppMemMgr* const manager = VObject::sCppMemMgr;
    return manager != nullptr ? manager : VObject::GetMainMemMgr();
}

// A block's memory from the manager. In system mode the manager's Malloc
// and Free are the system allocator's, so string blocks go there straight.
inline void* AllocateBlock(VCppMemMgr* manager, size_t bytes, OsType tag)
{
    return manager->IsSystemMode() ? std::malloc(bytes) : manager->Malloc(bytes, false, tag);
}

inline void FreeBlock(VCppMemMgr* manager, void* block)
{
    if (manager->IsSystemMode())
        std::free(block);
    else
        manager->Free(block);
}

// The growth rule's block size in code units for a request of n, 0 when no
// block can be made.
inline int64 BlockUnits(int32 currentLength, int32 n)
{
    if (n < 6)
        return 8;
    if (n >= kMaxRequest)
        return 0;
    int64 slack = std::min<int64>((static_cast<int64>(n) + 1) / 5, kMaxSlack);
    if (slack < 3 || currentLength == 0 || currentLength == n)
        slack = 2;
    int64 size = (static_cast<int64>(n) + slack + 8) & ~int64{7};
    if (size > kMaxBlockUnits) {
        // The smallest block for n code units, the terminator and the count:
        // an odd capacity followed by the terminator and two count slots.
        size = (static_cast<int64>(n) | 1) + 3;
    }
    return size;
}

inline bool Overlaps(const UniChar* units, const UniChar* begin, const UniChar* end)
{
    std::less_equal<const UniChar*> lessEqual;
    return lessEqual(begin, units) && std::less<const UniChar*>()(units, end);
}

}  // namespace

constinit const VString VString::sEmpty;
const VString_info VString::sInfo;

// ---------------------------------------------------------------------------
// Counted blocks

bool (*VString::sFailBlockAllocation)() = nullptr;

UniChar* VString::_NewBlock(size_t units, OsType tag)
{
    VCppMemMgr* manager = StringMemMgr();
    if (manager == nullptr || units == 0 || (sFailBlockAllocation != nullptr && sFailBlockAllocation()))
        return nullptr;
    return static_cast<UniChar*>(AllocateBlock(manager, units * sizeof(UniChar), tag));
}

void VString::_RetainBlock(UniChar* block, int32 capacity)
{
    std::atomic_ref<int32>(*_CountSlot(block, capacity)).fetch_add(1, std::memory_order_relaxed);
}

void VString::_ReleaseBlock(UniChar* block, int32 capacity)
{
    // A count of 1 is this holder alone: nobody else can take a reference
    // any more, so the block is freed without an atomic decrement. (The
    // acquire read orders the reads of holders that let go before.)
    std::atomic_ref<int32> count(*_CountSlot(block, capacity));
    if (count.load(std::memory_order_acquire) == 1 || count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Without a memory manager nothing is ever freed.
        if (VCppMemMgr* manager = StringMemMgr())
            FreeBlock(manager, block);
    }
}

// ---------------------------------------------------------------------------
// Construction and destruction

VString::VString(int32 inlineCapacity, InlineCapacityTag)
    : fString(nullptr), fMaxLength(inlineCapacity), fInlineCapacity(inlineCapacity)
{
    fString = _InlineBuffer();
}

VString::VString(const UniChar* literal, int32 length, InlineCapacityTag) : VString()
{
    if (literal == nullptr)
        return;
    fString = const_cast<UniChar*>(literal);
    fLength = length;
    fMaxLength = length;
    fFlags |= kFlagNotOwned | kFlagUncounted | kFlagReadOnly;
}

VString::VString(bool null) : VString()
{
    if (null)
        fFlags |= kValueFlagNull;
}

VString::VString(const VString& other) : VString()
{
    if (other.IsNull()) {
        fFlags |= kValueFlagNull;
        return;
    }
    if (other._IsCountedBlock()) {
        _RetainBlock(other.fString, other.fMaxLength);
        other._NoAppendRoomShared();
        fString = other.fString;
        fLength = other.fLength;
        fMaxLength = other.fMaxLength;
        return;
    }
    if (_MakeWritable(other.fLength, false)) {
        std::memcpy(fString, other.fString, static_cast<size_t>(other.fLength) * sizeof(UniChar));
        _SetText(other.fLength);
    }
}

VString::VString(VString&& other) noexcept : VString()
{
    if (other._IsInline() || (other.fFlags & kFlagNotOwned) != 0) {
        FromString(other);
        return;
    }
    fString = other.fString;
    fLength = other.fLength;
    fMaxLength = other.fMaxLength;
    fFlags = static_cast<uint8>((fFlags & ~kBufferFlags) | (other.fFlags & kBufferFlags));
    other._ForgetBuffer();
}

VString::VString(UniChar c) : VString()
{
    AppendUniChar(c);
}

VString::VString(const UniChar* units, int32 count) : VString()
{
    if (count < 0) {
        _ReallocBuffer(count, false);  // pushes the growth error
        return;
    }
    _AppendUnits(units, count);
}

VString::VString(const UniChar* units) : VString()
{
    _AppendUnits(units, UniCStringLength(units));
}

VString::VString(const wchar_t* text) : VString()
{
    if (text != nullptr) {
        static_assert(sizeof(wchar_t) == 4, "wchar_t text is read as UTF-32");
        size_t length = 0;
        while (text[length] != 0)
            ++length;
        size_t used = 0;
        _AppendDecoded(text, length * sizeof(wchar_t), VTC_UTF_32, &used);
    }
}

VString::VString(const char* text) : VString()
{
    FromCString(text);
}

VString::VString(const void* bytes, size_t size, CharSet charSet) : VString()
{
    FromBlock(bytes, size, charSet);
}

VString::VString(UniChar* buffer, int32 length, size_t byteSize) : VString()
{
    if (buffer == nullptr) {
        fFlags |= kValueFlagNull;
        return;
    }
    int64 capacity = byteSize == static_cast<size_t>(-1) ? length : static_cast<int64>(byteSize / 2) - 1;
    capacity = std::clamp<int64>(capacity, 0, kMaxInt32);
    fString = buffer;
    fLength = std::clamp<int32>(length, 0, static_cast<int32>(capacity));
    fMaxLength = static_cast<int32>(capacity);
    fFlags |= kFlagNotOwned | kFlagUncounted;
    // A buffer without room even for the terminator is only read.
    if (byteSize < sizeof(UniChar))
        fFlags |= kFlagReadOnly;
}

VString::VString(const VInlineString& record) : VString()
{
    if (record.fString == nullptr)
        return;
    _RetainBlock(record.fString, record.fMaxLength);
    fString = record.fString;
    fLength = record.fLength;
    fMaxLength = record.fMaxLength;
}

VString::VString(const VInlineString& record, bool /*borrow*/) : VString()
{
    if (record.fString == nullptr)
        return;
    fString = record.fString;
    fLength = record.fLength;
    fMaxLength = record.fMaxLength;
    fFlags |= kFlagNotOwned;
}

VString::~VString()
{
    // The release rule, with the common ends first: nothing to release, or a
    // block this string alone holds.
    if (_IsInline() || (fFlags & kFlagNotOwned) != 0)
        return;
    if ((fFlags & kFlagUncounted) != 0) {
        _ReleaseBuffer();
    } else if (fAppendRoom != 0) {
        if (VCppMemMgr* manager = StringMemMgr())
            FreeBlock(manager, fString);
    } else {
        _ReleaseBlock(fString, fMaxLength);
    }
}

VString* VString::NewString(int32 inlineCapacity)
{
    if (inlineCapacity < 0 || inlineCapacity >= kMaxRequest)
        return nullptr;
    void* place = ::operator new(sizeof(VString) + static_cast<size_t>(inlineCapacity) * sizeof(UniChar), std::nothrow);
    if (place == nullptr)
        return nullptr;
    return new (place) VString(inlineCapacity, InlineCapacityTag{});
}

void* VString::operator new(size_t size)
{
    return ::operator new(size);
}

void VString::operator delete(void* block)
{
    // Strings made by NewString are larger than their class says: never a
    // sized release.
    ::operator delete(block);
}

// ---------------------------------------------------------------------------
// Buffer primitives

int32 VString::UniCStringLength(const UniChar* units)
{
    if (units == nullptr)
        return 0;
    const UniChar* end = units;
    while (*end != 0)
        ++end;
    return static_cast<int32>(std::min<std::ptrdiff_t>(end - units, kMaxInt32));
}

int64 VString::ComputeProgressiveResize(int32 currentLength, int32 n)
{
    return BlockUnits(currentLength, n);
}

bool VString::_ReallocBuffer(int32 n, bool keep)
{
    if (n < 0) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return false;
    }
    const int32 kept = keep ? std::min(fLength, n) : 0;
    _NoAppendRoom();
    if (n <= fInlineCapacity) {
        if (!_IsInline()) {
            UniChar* inlineBuffer = _InlineBuffer();
            std::memmove(inlineBuffer, fString, static_cast<size_t>(kept) * sizeof(UniChar));
            _ReleaseBuffer();
            fString = inlineBuffer;
            fMaxLength = fInlineCapacity;
            fLength = kept;
            fString[kept] = 0;
        }
        return true;
    }
    VCppMemMgr* const manager = StringMemMgr();
    if (manager == nullptr) {
        // Before the memory manager exists or after it is gone: a block from
        // the system allocator that the string never frees.
        auto* block = static_cast<UniChar*>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(UniChar)));
        if (block == nullptr)
            return fMaxLength >= n && _CanWriteInPlace();
        std::memcpy(block, fString, static_cast<size_t>(kept) * sizeof(UniChar));
        block[kept] = 0;
        fString = block;
        fMaxLength = n;
        fLength = kept;
        fFlags = static_cast<uint8>((fFlags & ~kBufferFlags) | kFlagNotOwned | kFlagUncounted);
        return true;
    }
    const int64 size = BlockUnits(fLength, n);
    // A block this string alone holds.
    const bool ownBlock = !_IsInline() && (fFlags & (kFlagNotOwned | kFlagUncounted)) == 0 &&
                          _BlockRefCount(fString, fMaxLength) == 1;
    // _NewBlock and _ReleaseBuffer with the manager at hand: growth is the
    // hot path of appends. A long text in a block of its own is handed to
    // the system allocator's realloc, which grows the block in place when it
    // can.
    const bool failed = size == 0 || (sFailBlockAllocation != nullptr && sFailBlockAllocation());
    const size_t bytes = static_cast<size_t>(size) * sizeof(UniChar);
    const bool grows = ownBlock && kept >= kReallocUnits && manager->IsSystemMode();
    UniChar* block = failed ? nullptr
                     : grows ? static_cast<UniChar*>(std::realloc(fString, bytes))
                             : static_cast<UniChar*>(AllocateBlock(manager, bytes, kStringTag));
    if (block == nullptr) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        // The string keeps its buffer; it serves only when it is the
        // string's own and already large enough.
        return fMaxLength >= n && _CanWriteInPlace();
    }
    if (!grows) {
        std::memcpy(block, fString, static_cast<size_t>(kept) * sizeof(UniChar));
        if (ownBlock)
            FreeBlock(manager, fString);
        else
            _ReleaseBuffer();
    }
    fFlags = static_cast<uint8>(fFlags & ~kBufferFlags);
    fString = block;
    fMaxLength = static_cast<int32>(size - 3);
    fLength = kept;
    fString[kept] = 0;
    *_CountSlot(block, fMaxLength) = 1;
    return true;
}

bool VString::_MakeWritable(int32 n, bool keep)
{
    if (n < 0) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return false;
    }
    if (_CanWriteInPlace())
        return n <= fMaxLength || _ReallocBuffer(n, keep);
    // Shared, borrowed or constant text: copy it before the first write. The
    // other holders keep the old buffer.
    return _ReallocBuffer(keep ? std::max(n, fLength) : n, keep) && _CanWriteInPlace();
}

VString& VString::_AppendUniCharSlow(UniChar c)
{
    // _AppendUnits for one unit that cannot be the string's own text.
    const int32 length = fLength;
    UniChar* const buffer = fString;
    const bool inlineBuffer = buffer == _InlineBuffer();
    // A counted block this string alone holds. While the in-line append is
    // on the buffer is known to be the string's own, without reading the
    // count.
    const bool ownBlock = !inlineBuffer && (fFlags & kBufferFlags) == 0 &&
                          (fAppendRoom != 0 || _BlockRefCount(buffer, fMaxLength) == 1);
    VCppMemMgr* manager = nullptr;
    if (length < fMaxLength && (inlineBuffer || ownBlock || _CanWriteInPlace())) {
        // Room in a buffer the string may write.
    } else if ((inlineBuffer || ownBlock) && length >= fInlineCapacity && length < kMaxInt32 &&
               sFailBlockAllocation == nullptr && (manager = StringMemMgr()) != nullptr) {
        // The common growth, straight: a new block by the growth rule, the
        // text moved into it, the old block freed. Anything unusual (no
        // block to be had, a request too large) goes the long way below,
        // which pushes the error.
        const int64 size = BlockUnits(length, length + 1);
        if (size == 0)
            return _AppendUniCharGrowing(c);
        const size_t bytes = static_cast<size_t>(size) * sizeof(UniChar);
        UniChar* block = nullptr;
        if (ownBlock && length >= kReallocUnits && manager->IsSystemMode()) {
            // The system allocator grows the block in place when the memory
            // after it is free, and otherwise moves the text itself; the old
            // block is kept whole when it fails.
            block = static_cast<UniChar*>(std::realloc(buffer, bytes));
            if (block == nullptr)
                return _AppendUniCharGrowing(c);
        } else {
            block = static_cast<UniChar*>(AllocateBlock(manager, bytes, kStringTag));
            if (block == nullptr)
                return _AppendUniCharGrowing(c);
            if (length > 0)
                std::memcpy(block, buffer, static_cast<size_t>(length) * sizeof(UniChar));
            if (ownBlock)
                FreeBlock(manager, buffer);
        }
        fFlags = static_cast<uint8>(fFlags & ~kBufferFlags);
        fString = block;
        fMaxLength = static_cast<int32>(size - 3);
        *_CountSlot(block, fMaxLength) = 1;
    } else {
        return _AppendUniCharGrowing(c);
    }
    fString[length] = c;
    _SetText(length + 1);
    _Changed();
    // The buffer is the string's own now, and the string dirty and not null:
    // the next units go in line.
    fAppendRoom = fMaxLength;
    return *this;
}

VString& VString::_AppendUniCharGrowing(UniChar c)
{
    if (fLength == kMaxInt32) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return *this;
    }
    if (!_MakeWritable(fLength + 1, true))
        return *this;
    fString[fLength] = c;
    _SetText(fLength + 1);
    _Changed();
    fAppendRoom = fMaxLength;
    return *this;
}

UniChar* VString::_RetainBuffer() const
{
    if (IsNull() || !_IsCountedBlock())
        return nullptr;
    _RetainBlock(fString, fMaxLength);
    _NoAppendRoomShared();
    return fString;
}

void VString::_ReleaseBuffer()
{
    _NoAppendRoom();
    if (_IsInline() || (fFlags & kFlagNotOwned) != 0)
        return;
    if ((fFlags & kFlagUncounted) != 0) {
        if (VCppMemMgr* manager = StringMemMgr())
            FreeBlock(manager, fString);
        return;
    }
    _ReleaseBlock(fString, fMaxLength);
}

void VString::_ForgetBuffer()
{
    _NoAppendRoom();
    fFlags = static_cast<uint8>(fFlags & ~kBufferFlags);
    fString = _InlineBuffer();
    fLength = 0;
    fMaxLength = fInlineCapacity;
    fString[0] = 0;
}

void VString::_Clear()
{
    _ReleaseBuffer();
    _NoAppendRoom();
    fFlags = static_cast<uint8>(fFlags & ~kBufferFlags);
    fString = _InlineBuffer();
    fLength = 0;
    fMaxLength = fInlineCapacity;
    fString[0] = 0;
}

UniChar* VString::GetCPointerForWrite(int32 capacity)
{
    return _MakeWritable(capacity, true) ? fString : nullptr;
}

bool VString::Validate(int32 n)
{
    if (n < 0 || n > fMaxLength)
        return false;
    if (!_MakeWritable(n, true))
        return false;
    _SetText(n);
    _Changed();
    return true;
}

UniChar* VString::RetainBuffer(int32* length, int32* capacity) const
{
    *length = 0;
    *capacity = 0;
    if (IsNull() || fLength == 0)
        return nullptr;
    if (_IsCountedBlock()) {
        _RetainBlock(fString, fMaxLength);
        _NoAppendRoomShared();
        *length = fLength;
        *capacity = fMaxLength;
        return fString;
    }
    UniChar* block = _NewBlock(static_cast<size_t>((fLength & ~1) + 4), kRetainedStringTag);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, fString, static_cast<size_t>(fLength) * sizeof(UniChar));
    block[fLength] = 0;
    *_CountSlot(block, fLength) = 1;
    *length = fLength;
    *capacity = fLength;
    return block;
}

void VString::RetainBuffer(VInlineString& record) const
{
    int32 length = 0;
    int32 capacity = 0;
    UniChar* block = RetainBuffer(&length, &capacity);
    record.fLength = length;
    record.fString = block;
    record.fMaxLength = capacity;
}

void VString::ReleaseInlineString(VInlineString& record)
{
    if (record.fString != nullptr)
        _ReleaseBlock(record.fString, record.fMaxLength);
    record = VInlineString{};
}

void VString::RetainInlineString(const VInlineString& record)
{
    if (record.fString != nullptr)
        _RetainBlock(record.fString, record.fMaxLength);
}

// ---------------------------------------------------------------------------
// Assignment and exchange

void VString::FromString(const VString& other)
{
    if (other.IsNull()) {
        SetNull(true);
        fFlags |= kValueFlagDirty;
        return;
    }
    if (fString == other.fString) {
        fLength = other.fLength;
    } else if (other._IsCountedBlock()) {
        _RetainBlock(other.fString, other.fMaxLength);
        other._NoAppendRoomShared();
        _ReleaseBuffer();
        fFlags = static_cast<uint8>(fFlags & ~kBufferFlags);
        fString = other.fString;
        fLength = other.fLength;
        fMaxLength = other.fMaxLength;
    } else {
        if (!_MakeWritable(other.fLength, false))
            return;
        std::memmove(fString, other.fString, static_cast<size_t>(other.fLength) * sizeof(UniChar));
        _SetText(other.fLength);
    }
    _Changed();
}

void VString::FromString(const VInlineString& record)
{
    if (record.fString != nullptr && record.fString == fString) {
        fLength = record.fLength;
    } else if (record.fString == nullptr) {
        _Clear();
    } else {
        _RetainBlock(record.fString, record.fMaxLength);
        _ReleaseBuffer();  // also turns the in-line append off
        fFlags = static_cast<uint8>(fFlags & ~kBufferFlags);
        fString = record.fString;
        fLength = record.fLength;
        fMaxLength = record.fMaxLength;
    }
    _Changed();
}

void VString::FromUniString(const UniChar* units, int32 count)
{
    if (count < 0) {
        _ReallocBuffer(count, false);  // pushes the growth error
        return;
    }
    if (count > 0 && Overlaps(units, fString, fString + fLength)) {
        // Our own text: keep it while the buffer is made writable.
        const std::ptrdiff_t offset = units - fString;
        if (!_MakeWritable(fLength, true))
            return;
        std::memmove(fString, fString + offset, static_cast<size_t>(count) * sizeof(UniChar));
    } else {
        if (!_MakeWritable(count, false))
            return;
        if (count > 0)
            std::memmove(fString, units, static_cast<size_t>(count) * sizeof(UniChar));
    }
    _SetText(count);
    _Changed();
}

VString& VString::operator=(VString&& other) noexcept
{
    if (&other == this)
        return *this;
    if (other._IsInline() || (other.fFlags & kFlagNotOwned) != 0) {
        FromString(other);
        return *this;
    }
    _ReleaseBuffer();  // also turns the in-line append off
    fString = other.fString;
    fLength = other.fLength;
    fMaxLength = other.fMaxLength;
    fFlags = static_cast<uint8>((fFlags & ~kBufferFlags) | (other.fFlags & kFlagUncounted));
    other._ForgetBuffer();
    _Changed();
    return *this;
}

void VString::Swap(VString& other)
{
    if (&other == this)
        return;
    _NoAppendRoom();
    other._NoAppendRoom();
    const bool thisNull = IsNull();
    const bool otherNull = other.IsNull();
    const bool thisInline = _IsInline();
    const bool otherInline = other._IsInline();

    // A fresh counted block holding `text`, for a string whose inline buffer
    // cannot receive the other's text.
    auto newBlockWith = [](const VString& text, int32* capacity) -> UniChar* {
        const int64 size = ComputeProgressiveResize(0, text.fLength);
        UniChar* block = size == 0 ? nullptr : _NewBlock(static_cast<size_t>(size), kStringTag);
        if (block == nullptr) {
            _ThrowError(VE_STRING_ALLOC_FAILED);
            return nullptr;
        }
        *capacity = static_cast<int32>(size - 3);
        std::memcpy(block, text.fString, static_cast<size_t>(text.fLength) * sizeof(UniChar));
        block[text.fLength] = 0;
        *_CountSlot(block, *capacity) = 1;
        return block;
    };

    if (!thisInline && !otherInline) {
        std::swap(fString, other.fString);
        std::swap(fLength, other.fLength);
        std::swap(fMaxLength, other.fMaxLength);
        const uint8 bits = fFlags & kBufferFlags;
        fFlags = static_cast<uint8>((fFlags & ~kBufferFlags) | (other.fFlags & kBufferFlags));
        other.fFlags = static_cast<uint8>((other.fFlags & ~kBufferFlags) | bits);
    } else if (thisInline && otherInline) {
        if (fLength <= other.fInlineCapacity && other.fLength <= fInlineCapacity) {
            const int32 units = std::max(fLength, other.fLength) + 1;
            std::swap_ranges(fString, fString + units, other.fString);
            std::swap(fLength, other.fLength);
        } else {
            // Exactly one of the two cannot hold the other's text inline.
            VString& small = fLength > other.fInlineCapacity ? other : *this;
            VString& large = &small == this ? other : *this;
            int32 capacity = 0;
            UniChar* block = newBlockWith(large, &capacity);
            if (block == nullptr)
                return;
            std::memcpy(large.fString, small.fString, static_cast<size_t>(small.fLength) * sizeof(UniChar));
            const int32 largeLength = large.fLength;
            large._SetText(small.fLength);
            small.fString = block;
            small.fLength = largeLength;
            small.fMaxLength = capacity;
            small.fFlags = static_cast<uint8>(small.fFlags & ~kBufferFlags);
        }
    } else {
        VString& heap = thisInline ? other : *this;
        VString& inl = thisInline ? *this : other;
        UniChar* heapBuffer = heap.fString;
        const int32 heapLength = heap.fLength;
        const int32 heapCapacity = heap.fMaxLength;
        const uint8 heapBits = heap.fFlags & kBufferFlags;
        if (inl.fLength <= heap.fInlineCapacity) {
            UniChar* target = heap._InlineBuffer();
            std::memcpy(target, inl.fString, static_cast<size_t>(inl.fLength) * sizeof(UniChar));
            heap.fString = target;
            heap.fMaxLength = heap.fInlineCapacity;
            heap._SetText(inl.fLength);
        } else {
            int32 capacity = 0;
            UniChar* block = newBlockWith(inl, &capacity);
            if (block == nullptr)
                return;
            heap.fString = block;
            heap.fLength = inl.fLength;
            heap.fMaxLength = capacity;
        }
        heap.fFlags = static_cast<uint8>(heap.fFlags & ~kBufferFlags);
        inl.fString = heapBuffer;
        inl.fLength = heapLength;
        inl.fMaxLength = heapCapacity;
        inl.fFlags = static_cast<uint8>((inl.fFlags & ~kBufferFlags) | heapBits);
    }
    // Each null flag goes with its text; a null text is empty and inline, so
    // the string that receives it is on its inline buffer too.
    fFlags = static_cast<uint8>((fFlags & ~kValueFlagNull) | (otherNull ? kValueFlagNull : 0) | kValueFlagDirty);
    other.fFlags =
        static_cast<uint8>((other.fFlags & ~kValueFlagNull) | (thisNull ? kValueFlagNull : 0) | kValueFlagDirty);
}

VString* VString::Clone() const
{
    return new VString(*this);
}

void VString::Clear()
{
    _Clear();
    _Changed();
}

void VString::DoNullChanged()
{
    _NoAppendRoom();
    if (IsNull())
        _Clear();
}

void VString::DoDirtyChanged()
{
    // A string that is not dirty goes through the slow path, which sets the
    // flag again.
    _NoAppendRoom();
}

}  // namespace vemo
