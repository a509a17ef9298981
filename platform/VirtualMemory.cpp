/*
 * Asks the kernel for private anonymous pages, gives them back, and looks up what the process
 * already has mapped. Sizes and addresses go to mmap and munmap unrounded, so aligning them to
 * PageSize is the caller's part. The functions share no state; only the page size is kept, after
 * its first use.
 */
#include "platform/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vemo::platform {

std::size_t PageSize()
{
    static const std::size_t size = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
    }();
    return size;
}

void* MapPages(std::size_t size, const void* address)
{
    if (size == 0)
        return nullptr;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (address != nullptr)
        flags |= MAP_FIXED_NOREPLACE;
    void* mapped = ::mmap(const_cast<void*>(address), size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // Kernels older than 4.17 take the flag as a mere hint.
    if (address != nullptr && mapped != address) {
        ::munmap(mapped, size);
        return nullptr;
    }
    return mapped;
}

void UnmapPages(void* address, std::size_t size)
{
    if (address != nullptr && size != 0)
        ::munmap(address, size);
}

bool FindMappedRegion(const void* address, const void*& regionStart, std::size_t& regionSize)
{
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr)
        return false;
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    bool found = false;
    char* line = nullptr;
    std::size_t capacity = 0;
    // Lines are sorted by address.
    while (::getline(&line, &capacity, maps) > 0) {
        std::uintptr_t start = 0, end = 0;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR, &start, &end) != 2)
            continue;
        // Ends are exclusive: with regions 0x1000-0x3000 and 0x8000-0x9000, address 0x2000 finds
        // the first and 0x3000 the second, whose start lies above the address.
        if (end > target) {
            regionStart = reinterpret_cast<const void*>(start);
            regionSize = end - start;
            found = true;
            break;
        }
    }
    // getline grows and reuses this one buffer, which has to be freed here even when no line was
    // read.
    std::free(line);
    std::fclose(maps);
    return found;
}

}  // namespace vemo::platform
