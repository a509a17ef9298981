#pragma once
// Pages of virtual memory.

#include <cstddef>

namespace vemo::platform {

// The virtual-memory page size.
std::size_t PageSize();

// Maps `size` bytes (a whole number of pages) of zeroed, readable and writable
// memory. With an address, only there: memory already mapped at that place is
// never replaced, and the call fails instead. Null on failure.
void* MapPages(std::size_t size, const void* address);
// Unmaps pages mapped by MapPages.
void UnmapPages(void* address, std::size_t size);

// The first mapped region of this process that ends after `address`.
// Answers false when there is none or the map cannot be read.
bool FindMappedRegion(const void* address, const void*& regionStart, std::size_t& regionSize);

}  // namespace vemo::platform
