#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>

#include "toolbox/foundation/VSystem.h"

namespace vemo {
namespace {

TEST(VSystem, DeltaTicksInBothDirections)
{
    const uint32 now = VSystem::GetCurrentTicks();
    // A start far in the future answers start - now (give the clock a second).
    const uint32 later = now + 100000;
    const uint32 delta = VSystem::GetCurrentDeltaTicks(later);
    EXPECT_LE(delta, 100000u);
    EXPECT_GE(delta, 100000u - 60u);
    EXPECT_LE(VSystem::GetCurrentDeltaTicks(now), 60u);
}

TEST(VSystem, DelayWaitsAtLeastTheTimeAsked)
{
    const uint32 start = VSystem::GetCurrentTime();
    VSystem::Delay(30);
    EXPECT_GE(VSystem::GetCurrentTime() - start, 30u);

    // 0 and negative values return at once; the bound is generous so a busy
    // machine cannot fail it.
    const uint32 before = VSystem::GetCurrentTime();
    VSystem::Delay(0);
    VSystem::Delay(-1000);
    EXPECT_LT(VSystem::GetCurrentTime() - before, 900u);
}

TEST(VSystem, ClocksAndCounters)
{
    EXPECT_EQ(VSystem::GetProfilingFrequency(), 1000000000);
    int64 first = 0, second = 0;
    VSystem::GetProfilingCounter(first);
    VSystem::GetProfilingCounter(second);
    EXPECT_LE(first, second);
    EXPECT_GE(VSystem::GetUptime(), 0);
    const uint64 micro = VSystem::GetMicrosecFromProfilingCounter();
    EXPECT_GE(micro, static_cast<uint64>(first) / 1000u);
}

TEST(VSystem, ProcessorCounts)
{
    const uint32 logical = VSystem::GetNumberOfLogicalProcessors();
    const uint32 physical = VSystem::GetNumberOfPhysicalProcessors();
    EXPECT_GE(logical, 1u);
    EXPECT_GE(physical, 1u);
    EXPECT_LE(physical, logical);
    EXPECT_EQ(VSystem::GetNumberOfLogicalProcessors(), logical) << "cached";
}

TEST(VSystem, PageRounding)
{
    const size_t page = VSystem::GetVMPageSize();
    const struct {
        size_t size;
        size_t rounded;
    } cases[] = {{0, 0}, {1, page}, {page - 1, page}, {page, page}, {page + 1, 2 * page}};
    for (const auto& c : cases)
        EXPECT_EQ(VSystem::RoundUpVMPageSize(c.size), c.rounded) << c.size;
}

TEST(VSystem, VirtualAllocGivesZeroedPagesAndNeverReplacesLiveMemory)
{
    const size_t page = VSystem::GetVMPageSize();
    auto* memory = static_cast<unsigned char*>(VSystem::VirtualAlloc(3 * page - 100, nullptr));
    ASSERT_NE(memory, nullptr);
    for (size_t i = 0; i < 3 * page; ++i)
        ASSERT_EQ(memory[i], 0u);
    memory[0] = 7;
    EXPECT_EQ(VSystem::VirtualAlloc(page, memory + page), nullptr);
    EXPECT_EQ(memory[0], 7);

    bool first = false;
    EXPECT_EQ(VSystem::VirtualAllocPhysicalMemory(page, memory, &first), nullptr);
    EXPECT_FALSE(first);
    EXPECT_EQ(VSystem::VirtualAlloc(0, nullptr), nullptr);
    EXPECT_EQ(VSystem::VirtualAlloc(SIZE_MAX - 1, nullptr), nullptr);
    VSystem::VirtualFree(memory, 3 * page - 100, false);

    void* physical = VSystem::VirtualAllocPhysicalMemory(page, nullptr, &first);
    ASSERT_NE(physical, nullptr);
    EXPECT_TRUE(first);
    VSystem::VirtualFree(physical, page, true);
}

TEST(VSystem, VirtualQueryAnswersRegionOrGap)
{
    const size_t page = VSystem::GetVMPageSize();
    auto* memory = static_cast<unsigned char*>(VSystem::VirtualAlloc(3 * page, nullptr));
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(::mprotect(memory + 2 * page, page, PROT_READ), 0);
    VSystem::VirtualFree(memory + page, page, false);

    // Inside the first page: the region, not free.
    size_t size = 0;
    uint32 isFree = 9;
    const void* base = nullptr;
    EXPECT_TRUE(VSystem::VirtualQuery(memory + 10, &size, &isFree, &base));
    EXPECT_EQ(isFree, 0u);
    EXPECT_LE(base, static_cast<const void*>(memory));
    EXPECT_EQ(static_cast<const unsigned char*>(base) + size, memory + page);

    // In the hole: the gap up to the next region, free.
    EXPECT_TRUE(VSystem::VirtualQuery(memory + page + 16, &size, &isFree, &base));
    EXPECT_EQ(isFree, 1u);
    EXPECT_EQ(base, memory + page + 16);
    EXPECT_EQ(size, page - 16);

    // Every out-pointer may be null.
    EXPECT_TRUE(VSystem::VirtualQuery(memory, nullptr, nullptr, nullptr));

    VSystem::VirtualFree(memory, page, false);
    VSystem::VirtualFree(memory + 2 * page, page, false);
}

}  // namespace
}  // namespace vemo
