#include "platform/SystemHeap.h"

#include <malloc.h>

namespace vemo::platform {

std::size_t SystemBlockSize(const void* block)
{
    return block == nullptr ? 0 : ::malloc_usable_size(const_cast<void*>(block));
}

}  // namespace vemo::platform
