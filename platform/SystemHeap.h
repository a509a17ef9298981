#pragma once
// The C library's allocator, for what only it can tell about its blocks.

#include <cstddef>

namespace vemo::platform {

// Makes the C library's allocator keep freed memory for reuse instead of
// handing it back to the system at once (so that the next use does not fault
// its pages in anew): blocks below `largeBlock` bytes come from its heap, not
// from mappings of their own, and free memory at the heap's top goes back
// only once it passes `trimAbove` bytes, all but `keep` bytes of it. For the
// whole process; the allocator bounds `largeBlock` (32 MiB on 64-bit Linux).
void KeepFreedMemoryForReuse(std::size_t largeBlock, std::size_t trimAbove, std::size_t keep);

// The usable size of a block that malloc, calloc or realloc gave (at least
// what was asked); 0 for null.
std::size_t SystemBlockSize(const void* block);

}  // namespace vemo::platform
