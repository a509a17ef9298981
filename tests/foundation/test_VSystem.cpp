/*
 * Checks the system layer: clocks, page memory, processor and system descriptions, user names and
 * random numbers. Calls that depend on the machine are held to bounds or compared with each other,
 * because their exact values are unknown. The helpers of XMacSystem take the clock value or
 * release text as an argument, so wraparound and odd version texts can be tested with exact
 * results. Tests that map memory free it themselves, and the century pivot year, which is shared
 * state, is set back at the end.
 */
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
    // One second is 60 ticks. Time passing between the two readings shrinks the distance to a
    // future start, so the result may fall short of 100000 but never exceed it.
    EXPECT_GE(delta, 100000u - 60u);
    EXPECT_LE(VSystem::GetCurrentDeltaTicks(now), 60u);
}

TEST(VSystem, DelayWaitsAtLeastTheTimeAsked)
{
    const uint32 start = VSystem::GetCurrentTime();
    VSystem::Delay(30);
    // The subtraction is unsigned, so the elapsed time is right even if the 32-bit count wraps
    // during the delay.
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
    // The counter runs in nanoseconds, so dividing by 1000 gives microseconds. This reading is the
    // later one and cannot be smaller.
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
    // An exact multiple of the page size stays as it is and one byte more costs a full page: with
    // 4096-byte pages, 4097 becomes 8192. Zero stays zero.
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
    // The size is deliberately not a multiple of the page size. The loop below reads all three
    // pages, so the rounded-up tail must be mapped and zeroed too.
    auto* memory = static_cast<unsigned char*>(VSystem::VirtualAlloc(3 * page - 100, nullptr));
    ASSERT_NE(memory, nullptr);
    for (size_t i = 0; i < 3 * page; ++i)
        ASSERT_EQ(memory[i], 0u);
    memory[0] = 7;
    // The requested address lies inside the live block, so the call has to fail rather than map
    // over it. The 7 stored before shows that the contents survived.
    EXPECT_EQ(VSystem::VirtualAlloc(page, memory + page), nullptr);
    EXPECT_EQ(memory[0], 7);

    bool first = false;
    EXPECT_EQ(VSystem::VirtualAllocPhysicalMemory(page, memory, &first), nullptr);
    EXPECT_FALSE(first);
    EXPECT_EQ(VSystem::VirtualAlloc(0, nullptr), nullptr);
    // Rounding this size up to a whole page would overflow size_t, so the request must fail
    // instead of shrinking to a tiny block.
    EXPECT_EQ(VSystem::VirtualAlloc(SIZE_MAX - 1, nullptr), nullptr);
    // The size passed is the one asked for, not the rounded one.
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
    // Removing the middle page leaves a hole between two live pages, so the end of the gap is
    // known: the start of the third page.
    VSystem::VirtualFree(memory + page, page, false);

    // Inside the first page: the region, not free.
    size_t size = 0;
    // Starts at a value that is neither answer, so the check shows that the call really wrote it.
    uint32 isFree = 9;
    const void* base = nullptr;
    EXPECT_TRUE(VSystem::VirtualQuery(memory + 10, &size, &isFree, &base));
    EXPECT_EQ(isFree, 0u);
    // The region may begin before this block, because the kernel can merge neighbouring mappings
    // with equal protection. Only its end is certain.
    EXPECT_LE(base, static_cast<const void*>(memory));
    EXPECT_EQ(static_cast<const unsigned char*>(base) + size, memory + page);

    // In the hole: the gap up to the next region, free.
    EXPECT_TRUE(VSystem::VirtualQuery(memory + page + 16, &size, &isFree, &base));
    EXPECT_EQ(isFree, 1u);
    // For a gap the base is the queried address itself, not the start of its page, and the size
    // counts from there: with 4096-byte pages, 4096 - 16 = 4080.
    EXPECT_EQ(base, memory + page + 16);
    EXPECT_EQ(size, page - 16);

    // Every out-pointer may be null.
    EXPECT_TRUE(VSystem::VirtualQuery(memory, nullptr, nullptr, nullptr));

    // Only the two pages still held are freed, since the address range of the hole may have been
    // mapped again by now.
    VSystem::VirtualFree(memory, page, false);
    VSystem::VirtualFree(memory + 2 * page, page, false);
}

}  // namespace
}  // namespace vemo

#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/mac/XMacSystem.h"

namespace vemo {
namespace {

TEST(VSystem, TickDistanceGoesTheShortWayRoundTheCounter)
{
    // The distance is the smaller of the two unsigned differences. For 400 and 1000, now - start
    // would wrap to a huge number, so start - now = 600 is taken. Across a wrap, 0x10 - 0xFFFFFFF0
    // is 0x20 modulo 2^32. At 0x80000000 both directions are equally long.
    const struct {
        uint32 now;
        uint32 start;
        uint32 distance;
    } cases[] = {
        {1000, 400, 600},           // start before now
        {400, 1000, 600},           // start later than now: start - now
        {0x10, 0xFFFFFFF0u, 0x20},  // the count wrapped after start
        {0xFFFFFFF0u, 0x10, 0x20},  // start wrapped ahead of now
        {7, 7, 0},
        {0, 0x80000000u, 0x80000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XMacSystem::_TickDistance(c.now, c.start), c.distance) << c.now << " " << c.start;
}

TEST(VSystem, ClockCountsWrapAroundAt32Bits)
{
    constexpr uint64 kSecond = 1000000000u;
    // Ticks wrap after 2^32 sixtieths of a second, milliseconds after 2^32 ms.
    const uint64 tickWrap = ((uint64{1} << 32) * kSecond + 59) / 60;  // first nanosecond of tick 2^32
    EXPECT_EQ(XMacSystem::_TicksFromNanoseconds(0), 0u);
    EXPECT_EQ(XMacSystem::_TicksFromNanoseconds(kSecond), 60u);
    // This is 999,999,959 ns, just short of a second, or about 59.99 ticks. The fraction is
    // dropped, not rounded.
    EXPECT_EQ(XMacSystem::_TicksFromNanoseconds(kSecond / 60 * 59 + kSecond / 60 - 1), 59u);
    EXPECT_EQ(XMacSystem::_TicksFromNanoseconds(tickWrap - kSecond), 0xFFFFFFFFu - 59u);
    EXPECT_EQ(XMacSystem::_TicksFromNanoseconds(tickWrap + kSecond), 60u);
    // Elapsed ticks across the wrap.
    const uint32 before = XMacSystem::_TicksFromNanoseconds(tickWrap - kSecond / 2);
    // Half a second on each side of the wrap is 30 ticks before it and 30 after, so the distance
    // is 60 although the second count is far smaller than the first.
    const uint32 after = XMacSystem::_TicksFromNanoseconds(tickWrap + kSecond / 2);
    EXPECT_EQ(XMacSystem::_TickDistance(after, before), 60u);
    // A day of nanoseconds is exactly 5,184,000 ticks: no drift.
    EXPECT_EQ(XMacSystem::_TicksFromNanoseconds(86400 * kSecond), 5184000u);

    const uint64 millisecondWrap = (uint64{1} << 32) * 1000000u;
    EXPECT_EQ(XMacSystem::_MillisecondsFromNanoseconds(millisecondWrap - 1000000u), 0xFFFFFFFFu);
    EXPECT_EQ(XMacSystem::_MillisecondsFromNanoseconds(millisecondWrap + 5000000u), 5u);
    EXPECT_EQ(XMacSystem::_MillisecondsFromNanoseconds(millisecondWrap + 5000000u) -
                  XMacSystem::_MillisecondsFromNanoseconds(millisecondWrap - 1000000u),
              6u);
}

TEST(VSystem, UserInterfaceConstants)
{
    // These times are in ticks of a sixtieth of a second: 30 is half a second and 600 is ten
    // seconds.
    EXPECT_EQ(VSystem::GetDoubleClicTicks(), 30u);
    EXPECT_EQ(VSystem::GetCaretTicks(), 60u);
    EXPECT_EQ(VSystem::GetTipsDelayTicks(), 60u);
    EXPECT_EQ(VSystem::GetTipsTimeoutTicks(), 600u);
    EXPECT_EQ(VSystem::GetSelectDelayTicks(), 15u);
    EXPECT_EQ(VSystem::GetDoubleClicOffsetWidth(), 2);
    EXPECT_EQ(VSystem::GetDoubleClicOffsetHeight(), 2);
    EXPECT_EQ(VSystem::GetDragOffset(), 2);
}

TEST(VSystem, EveryMacOSRequirementIsMet)
{
    for (const int32 version : {10, 11, 14, 17, 22, 23})
        EXPECT_TRUE(VSystem::IsSystemVersionOrAbove(static_cast<SystemVersion>(version))) << version;
    EXPECT_FALSE(XMacSystem::IsUnderRosettaTranslation());
}

TEST(VSystem, VersionNumbersAndFullName)
{
    // The decimal form is major * 10000 + minor * 100 + patch, so 14.5.1 gives 140501. Whatever
    // follows the numbers is ignored, a missing patch counts as 0, and text without a number gives
    // 0. The full name always shows three numbers, with the untouched release text in brackets.
    const struct {
        const char* release;
        uint32 decimal;
        const char* fullName;
    } cases[] = {
        {"14.5.1", 140501, "Linux 14.5.1 (14.5.1)"},
        {"10.15.7", 101507, "Linux 10.15.7 (10.15.7)"},
        {"6.1.0-18-amd64", 60100, "Linux 6.1.0 (6.1.0-18-amd64)"},
        {"6.8", 60800, "Linux 6.8.0 (6.8)"},
        {"5.15.0-1015-azure-fips", 51500, "Linux 5.15.0 (5.15.0-1015-azure-fips)"},
        {"unknown", 0, "Linux 0.0.0 (unknown)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XMacSystem::_VersionDecimal(c.release), c.decimal) << c.release;
        VString name;
        XMacSystem::_FullOSNameFromRelease(c.release, name);
        EXPECT_EQ(to_string(name), c.fullName);
    }

    VString build("unchanged");
    VSystem::GetSystemBuildNumber(build);
    VString full;
    VSystem::GetFullOSName(full);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(to_string(full).rfind("Linux ", 0), 0u) << to_string(full);
    EXPECT_NE(to_string(full).find("(" + to_string(build) + ")"), std::string::npos) << to_string(full);
    // The build text is the raw release string, so parsing it here must give the same number as
    // the live call.
    EXPECT_EQ(VSystem::MAC_GetSystemVersionDecimal(), XMacSystem::_VersionDecimal(to_string(build)));

    VString version;
    VSystem::GetOSVersionString(version);
    EXPECT_EQ(to_string(version).rfind("Linux " + to_string(build), 0), 0u) << to_string(version);
}

TEST(VSystem, CompactProcessorText)
{
    // Blanks at both ends go, tabs and line breaks included, and each run of spaces inside shrinks
    // to one.
    const struct {
        const char* text;
        const char* compact;
    } cases[] = {
        {"  Intel(R)  Core(TM)   i7 CPU  ", "Intel(R) Core(TM) i7 CPU"},
        {"\tAMD EPYC\n", "AMD EPYC"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        VString text(c.text);
        XMacSystem::_CompactProcessorText(text);
        EXPECT_EQ(to_string(text), c.compact) << c.text;
    }
    VString brand;
    VSystem::GetProcessorTypeString(brand, true);
    EXPECT_FALSE(brand.IsEmpty());
}

TEST(VSystem, MemoryFigures)
{
    const uint64 total = VSystem::GetPhysicalMemSize();
    EXPECT_GT(total, 0u);
    EXPECT_LE(VSystem::GetPhysicalFreeMemSize(), total);
    const uint64 resident = VSystem::GetApplicationPhysicalMemSize();
    EXPECT_GT(resident, 0u);
    // Resident pages are part of the mapped address space, so the virtual size cannot be the
    // smaller one.
    EXPECT_GE(VSystem::VirtualMemoryUsedSize(), resident);
}

TEST(VSystem, UserAndHostNames)
{
    VString login, user, host;
    VSystem::GetLoginUserName(login);
    VSystem::GetCurrentUserName(user);
    VSystem::GetHostName(host);
    EXPECT_FALSE(login.IsEmpty());
    EXPECT_FALSE(user.IsEmpty());
    EXPECT_FALSE(host.IsEmpty());
}

TEST(VSystem, DemangleSymbolOrKeepIt)
{
    VString out;
    VSystem::DemangleSymbol("_ZN4vemo7VSystem4InitEv", out);
    EXPECT_EQ(to_string(out), "vemo::VSystem::Init()");
    // A name that is not mangled is passed through as it is.
    VSystem::DemangleSymbol("main", out);
    EXPECT_EQ(to_string(out), "main");
    // The output still holds "main" from the call before, so an empty result shows that null
    // clears it.
    VSystem::DemangleSymbol(nullptr, out);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(VSystem, RandomNumbers)
{
    EXPECT_TRUE(VSystem::Init());
    VSystem::DeInit();
    bool differ = false;
    // The numbers are drawn after DeInit, so the generator has to work without a preceding Init
    // still being in force.
    const uint32 first = XMacSystem::Random(false);
    for (int i = 0; i < 8; ++i) {
        const uint32 value = XMacSystem::Random(false);
        EXPECT_LE(value, 0x7FFFFFFFu);
        // Two equal numbers in a row are possible by chance, so one that differs among eight is
        // enough.
        differ = differ || value != first;
    }
    EXPECT_TRUE(differ);
    EXPECT_LE(XMacSystem::Random(true), 0x7FFFFFFFu);
    unsigned char bytes[64] = {};
    XMacSystem::Random(bytes, sizeof bytes);
    int zeros = 0;
    for (const unsigned char byte : bytes)
        zeros += byte == 0;
    // Of 64 random bytes, 64 / 256 = 0.25 are zero on average. Sixteen or more would point to a
    // buffer that was only partly filled.
    EXPECT_LT(zeros, 16);
}

TEST(VSystem, CenturyPivotYearIsKept)
{
    EXPECT_EQ(VSystem::GetCenturyPivotYear(), 0);
    VSystem::SetCenturyPivotYear(1950);
    EXPECT_EQ(VSystem::GetCenturyPivotYear(), 1950);
    // Puts the default back, because the setting is kept for the whole process and the check above
    // expects 0.
    VSystem::SetCenturyPivotYear(0);
}

}  // namespace
}  // namespace vemo
