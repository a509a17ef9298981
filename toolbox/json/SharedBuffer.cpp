/*
 * Builds the header by placement new at the start of a malloc block, so the last release destroys
 * it explicitly and then calls free.
 */
#include "toolbox/json/SharedBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace vemo {

SharedBuffer* SharedBuffer::Create(uint64 count)
{
    // Keeps the sum below from wrapping round to a block far too small for count.
    if (count > std::numeric_limits<size_t>::max() - sizeof(SharedBuffer))
        return nullptr;
    void* block = std::malloc(sizeof(SharedBuffer) + static_cast<size_t>(count));
    if (block == nullptr)
        return nullptr;
    return new (block) SharedBuffer(count);
}

SharedBuffer* SharedBuffer::Create(const void* bytes, uint64 count)
{
    SharedBuffer* buffer = Create(count);
    if (buffer != nullptr && count > 0)
        std::memcpy(buffer->GetBytes(), bytes, static_cast<size_t>(count));
    return buffer;
}

void SharedBuffer::Release() noexcept
{
    // fetch_sub gives the count before the drop, so 1 means this was the last reference.
    if (fRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~SharedBuffer();
        std::free(this);
    }
}

}  // namespace vemo
