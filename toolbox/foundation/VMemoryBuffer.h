#pragma once
// A growable byte buffer on the memory manager, used for converted text,
// Base64 results and file contents.

#include <algorithm>
#include <cstring>
#include <limits>

#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

// Growth to hold `needed` bytes reserves needed + min(needed / Divisor,
// MaxStep), rounded up to a multiple of Granularity.
template <size_t Granularity = 1024, size_t Divisor = 2, size_t MaxStep = 1048576>
class VMemoryBuffer : public VObject {
public:
    VMemoryBuffer() : fMemMgr(VObject::GetMainMemMgr()) {}
    explicit VMemoryBuffer(VCppMemMgr* manager) : fMemMgr(manager) {}
    VMemoryBuffer(const VMemoryBuffer& other) : fMemMgr(VObject::GetMainMemMgr()) { *this = other; }
    ~VMemoryBuffer() override { Clear(); }

    // Copies the source's bytes. On failure the target keeps its previous
    // block and contents.
    VMemoryBuffer& operator=(const VMemoryBuffer& other)
    {
        if (&other == this)
            return *this;
        if (other.fDataSize == 0) {
            Clear();
            return *this;
        }
        if (fCapacity != other.fDataSize) {
            void* block = fData == nullptr ? _Malloc(other.fDataSize) : _Realloc(fData, other.fDataSize);
            if (block == nullptr)
                return *this;
            fData = static_cast<char*>(block);
            fCapacity = other.fDataSize;
        }
        std::memcpy(fData, other.fData, other.fDataSize);
        fDataSize = other.fDataSize;
        return *this;
    }

    // Appends bytes; false, buffer unchanged, when it cannot grow.
    bool AddData(const void* bytes, size_t length)
    {
        if (length == 0)
            return true;
        if (length > std::numeric_limits<uint64>::max() - fDataSize)
            return false;
        if (fCapacity < fDataSize + length && !_EnlargeAmortized(fDataSize + length))
            return false;
        std::memcpy(fData + fDataSize, bytes, length);
        fDataSize += length;
        return true;
    }

    // Frees the block: data null, size and capacity 0.
    void Clear()
    {
        if (fData != nullptr && fMemMgr != nullptr)
            fMemMgr->Free(fData);
        fData = nullptr;
        fDataSize = 0;
        fCapacity = 0;
    }

    // Sets the capacity to exactly `size` bytes, keeping the contents that fit;
    // false, buffer unchanged, on failure. A size of 0 frees the block.
    bool SetAllocatedSize(uint64 size)
    {
        if (size == 0) {
            Clear();
            return true;
        }
        if (size > std::numeric_limits<size_t>::max())
            return false;
        if (size == fCapacity)
            return true;
        void* block = _Resize(static_cast<size_t>(size));
        if (block == nullptr)
            return false;
        fData = static_cast<char*>(block);
        fCapacity = size;
        fDataSize = std::min(fDataSize, size);
        return true;
    }
    // Sets how many bytes of the block are in use, at most the capacity.
    void SetDataSize(uint64 size) { fDataSize = std::min(size, fCapacity); }

    const void* GetDataPtr() const { return fData; }
    void* GetDataPtr() { return fData; }
    uint64 GetDataSize() const { return fDataSize; }
    uint64 GetAllocatedSize() const { return fCapacity; }

    // Grows the capacity to hold at least `needed` bytes; false, buffer
    // unchanged, on failure.
    bool _EnlargeAmortized(uint64 needed)
    {
        constexpr uint64 kLargest = std::numeric_limits<size_t>::max();
        if (needed > kLargest)
            return false;
        const uint64 step = std::min<uint64>(needed / Divisor, MaxStep);
        // Near the top of the address space the amortised size cannot be
        // expressed; the exact size is still tried.
        uint64 capacity = needed;
        if (needed <= kLargest - step - (Granularity - 1))
            capacity = (needed + step + Granularity - 1) / Granularity * Granularity;
        void* block = _Resize(static_cast<size_t>(capacity));
        if (block == nullptr && capacity != needed) {
            capacity = needed;
            block = _Resize(static_cast<size_t>(capacity));
        }
        if (block == nullptr)
            return false;
        fData = static_cast<char*>(block);
        fCapacity = capacity;
        return true;
    }

private:
    void* _Malloc(size_t size)
    {
        return fMemMgr == nullptr ? nullptr : fMemMgr->Malloc(size, false, MakeOsType("memb"), -1);
    }
    void* _Realloc(void* block, size_t size) { return fMemMgr == nullptr ? nullptr : fMemMgr->Realloc(block, size); }
    void* _Resize(size_t size) { return fData == nullptr ? _Malloc(size) : _Realloc(fData, size); }

    VCppMemMgr* fMemMgr;
    char* fData = nullptr;
    uint64 fDataSize = 0;
    uint64 fCapacity = 0;
};

}  // namespace vemo
