#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>

#include "platform/VirtualMemory.h"

namespace vemo::platform {
namespace {

TEST(VirtualMemory, PagesAreZeroedAndWritable)
{
    const size_t page = PageSize();
    ASSERT_GT(page, 0u);
    EXPECT_EQ(page & (page - 1), 0u) << "page size is a power of two";

    auto* memory = static_cast<unsigned char*>(MapPages(4 * page, nullptr));
    ASSERT_NE(memory, nullptr);
    for (size_t i = 0; i < 4 * page; ++i)
        ASSERT_EQ(memory[i], 0u);
    std::memset(memory, 0xAB, 4 * page);
    UnmapPages(memory, 4 * page);
    EXPECT_EQ(MapPages(0, nullptr), nullptr);
}

TEST(VirtualMemory, AnAddressAlreadyInUseIsNeverReplaced)
{
    const size_t page = PageSize();
    auto* live = static_cast<unsigned char*>(MapPages(2 * page, nullptr));
    ASSERT_NE(live, nullptr);
    live[0] = 42;

    EXPECT_EQ(MapPages(page, live), nullptr);
    EXPECT_EQ(MapPages(page, live + page), nullptr);
    EXPECT_EQ(live[0], 42) << "the live mapping is untouched";

    // A free place is taken exactly.
    UnmapPages(live + page, page);
    void* exact = MapPages(page, live + page);
    EXPECT_EQ(exact, live + page);
    UnmapPages(live, 2 * page);
}

TEST(VirtualMemory, FindsTheRegionAtOrAfterAnAddress)
{
    const size_t page = PageSize();
    auto* memory = static_cast<unsigned char*>(MapPages(3 * page, nullptr));
    ASSERT_NE(memory, nullptr);
    // Distinct protections keep the kernel from merging the region with a
    // neighbour mapping.
    ASSERT_EQ(::mprotect(memory, 3 * page, PROT_READ), 0);
    UnmapPages(memory + page, page);

    const void* start = nullptr;
    size_t size = 0;
    ASSERT_TRUE(FindMappedRegion(memory, start, size));
    // The region may begin below if the kernel merged it with a neighbour,
    // but it ends where the hole begins.
    EXPECT_LE(start, static_cast<const void*>(memory));
    EXPECT_EQ(static_cast<const unsigned char*>(start) + size, memory + page);

    // In the hole, the next region is the third page.
    ASSERT_TRUE(FindMappedRegion(memory + page + 16, start, size));
    EXPECT_EQ(start, memory + 2 * page);
    EXPECT_GE(size, page);
    UnmapPages(memory, page);
    UnmapPages(memory + 2 * page, page);
}

}  // namespace
}  // namespace vemo::platform
