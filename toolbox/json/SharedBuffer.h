#pragma once
// A reference-counted run of bytes in one block of the system allocator:
// the byte count, the reference count, then the bytes. Blobs view slices of
// one buffer, so slicing copies nothing.

#include <atomic>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class SharedBuffer {
public:
    // A new buffer with that many bytes (not initialised) and a reference
    // count of 1; null when the memory cannot be had.
    static SharedBuffer* Create(uint64 count);
    // The same holding a copy of the bytes.
    static SharedBuffer* Create(const void* bytes, uint64 count);

    void Retain() noexcept { fRefCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the block when the count reaches 0.
    void Release() noexcept;

    uint64 GetCount() const noexcept { return fCount; }
    uint8* GetBytes() noexcept { return reinterpret_cast<uint8*>(this + 1); }
    const uint8* GetBytes() const noexcept { return reinterpret_cast<const uint8*>(this + 1); }

    SharedBuffer(const SharedBuffer&) = delete;
    SharedBuffer& operator=(const SharedBuffer&) = delete;

private:
    explicit SharedBuffer(uint64 count) noexcept : fCount(count) {}
    ~SharedBuffer() = default;

    uint64 fCount;
    std::atomic<int32> fRefCount{1};
};

}  // namespace vemo
