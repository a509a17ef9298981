/*
 * Tunes the C library's malloc through mallopt and asks it for block sizes; mallopt takes int
 * values, so the sizes passed in must fit one.
 */
#include "platform/SystemHeap.h"

#include <malloc.h>

namespace vemo::platform {

void KeepFreedMemoryForReuse(std::size_t largeBlock, std::size_t trimAbove, std::size_t keep)
{
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(largeBlock));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(trimAbove));
    ::mallopt(M_TOP_PAD, static_cast<int>(keep));
}

std::size_t SystemBlockSize(const void* block)
{
    return block == nullptr ? 0 : ::malloc_usable_size(const_cast<void*>(block));
}

}  // namespace vemo::platform
