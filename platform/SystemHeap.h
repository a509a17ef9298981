#pragma once
// The C library's allocator, for what only it can tell about its blocks.

#include <cstddef>

namespace vemo::platform {

// The usable size of a block that malloc, calloc or realloc gave (at least
// what was asked); 0 for null.
std::size_t SystemBlockSize(const void* block);

}  // namespace vemo::platform
