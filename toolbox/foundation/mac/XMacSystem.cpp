/*
 * Describes the processor and the operating system, maps and queries virtual memory, tracks the
 * local zone's offset and supplies random numbers. Raw values come from the platform layer and are
 * shaped here: counts are raised to at least 1, UTF-8 becomes VString, and version texts become
 * numbers. The logical and physical processor counts, the system version text and the processor
 * text are computed on first use and kept in function-local statics, while the other queries ask
 * the platform layer on each call.
 */
#include "toolbox/foundation/mac/XMacSystem.h"

#include <charconv>
#include <mutex>

#include "platform/Random.h"
#include "platform/SystemInfo.h"
#include "platform/TimeZone.h"
#include "platform/VirtualMemory.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

namespace {

// A failed query or a value below 2 gives 1.
uint32 AtLeastOne(unsigned count)
{
    return count < 2 ? 1u : static_cast<uint32>(count);
}

VString FromUTF8(const std::string& text)
{
    VString result;
    result.FromBlock(text.data(), text.size(), VTC_UTF_8);
    return result;
}

bool IsWhiteSpace(UniChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// The first three numbers of a version text such as "6.1.0-18-amd64";
// missing ones count 0. False when the text begins with no number.
bool ParseVersion(const std::string& version, uint32 (&parts)[3])
{
    parts[0] = parts[1] = parts[2] = 0;
    const char* cursor = version.data();
    const char* const end = version.data() + version.size();
    for (int i = 0; i < 3; ++i) {
        const auto result = std::from_chars(cursor, end, parts[i]);
        // A failure after the first number still counts as success: "6.x" gives 6, 0, 0, while "x"
        // gives false. from_chars leaves its target unchanged on failure, so the zeros set above
        // remain.
        if (result.ec != std::errc())
            return i > 0;
        cursor = result.ptr;
        if (cursor == end || *cursor != '.')
            break;
        ++cursor;
    }
    return true;
}

}  // namespace

// Sixty ticks make a second: 1500000000 nanoseconds give 60 for the whole second and 30 for the
// rest, 90 in all.
uint32 XMacSystem::_TicksFromNanoseconds(uint64 nanoseconds)
{
    // Whole seconds and the rest apart, so that nothing overflows and the
    // count does not drift (a tick is not a whole number of nanoseconds).
    const uint64 ticks = nanoseconds / 1000000000u * 60u + nanoseconds % 1000000000u * 60u / 1000000000u;
    return static_cast<uint32>(ticks);  // wraps around, as documented
}

uint32 XMacSystem::_MillisecondsFromNanoseconds(uint64 nanoseconds)
{
    // The cast keeps the low 32 bits, so the count starts again from 0 after 4294967296
    // milliseconds, about 49.7 days.
    return static_cast<uint32>(nanoseconds / 1000000u);
}

uint32 XMacSystem::_TickDistance(uint32 now, uint32 start)
{
    // Taking the smaller of both directions copes with a wrapped counter and with a start later
    // than now. From 4294967290 to 5 the distance is 11; from 10 to 7 it is 3.
    const uint32 forward = now - start;  // modulo 2^32
    const uint32 backward = start - now;
    return forward <= backward ? forward : backward;
}

uint32 XMacSystem::GetNumberOfLogicalProcessors()
{
    // Asked once per process, so a later change in the count goes unnoticed; GetEnabledCoresNumber
    // asks anew each time.
    static const uint32 count = AtLeastOne(platform::LogicalProcessorCount());
    return count;
}

uint32 XMacSystem::GetNumberOfPhysicalProcessors()
{
    static const uint32 count = AtLeastOne(platform::PhysicalProcessorCount());
    return count;
}

size_t XMacSystem::GetVMPageSize()
{
    return platform::PageSize();
}

void* XMacSystem::VirtualAlloc(size_t size, const void* address)
{
    return platform::MapPages(size, address);
}

void XMacSystem::VirtualFree(void* pointer, size_t size)
{
    platform::UnmapPages(pointer, size);
}

bool XMacSystem::VirtualQuery(const void* pointer, size_t* size, uint32* isFree, const void** base)
{
    // The answers are gathered in locals so that any output pointer may be null, and so that a
    // failed lookup still writes defined values: size 0, not free, null base.
    const void* regionStart = nullptr;
    size_t regionSize = 0;
    size_t answerSize = 0;
    uint32 answerFree = 0;
    const void* answerBase = nullptr;
    if (platform::FindMappedRegion(pointer, regionStart, regionSize)) {
        // The region found may begin above the pointer. The gap before it is then reported as
        // free: for pointer 0x1000 and a region at 0x5000, the size is 0x4000 and the base is
        // 0x1000.
        if (pointer < regionStart) {
            answerSize = static_cast<size_t>(static_cast<const char*>(regionStart) - static_cast<const char*>(pointer));
            answerFree = 1;
            answerBase = pointer;
        } else {
            // Here the size counts from the start of the region, not from the pointer.
            answerSize = regionSize;
            answerBase = regionStart;
        }
    }
    if (size != nullptr)
        *size = answerSize;
    if (isFree != nullptr)
        *isFree = answerFree;
    if (base != nullptr)
        *base = answerBase;
    return answerSize != 0;
}

void XMacSystem::UpdateGMTOffset(int32* standard, int32* withDaylight, int64* validUntil)
{
    // One clock reading serves both lookups, so the offsets and the end of their validity refer to
    // the same moment.
    const int64 now = platform::WallClockSeconds();
    const platform::ZoneOffsets offsets = platform::LocalZoneOffsets(now);
    if (standard != nullptr)
        *standard = offsets.standard;
    if (withDaylight != nullptr)
        *withDaylight = offsets.withDaylight;
    if (validUntil != nullptr) {
        // Without a change ahead, look again in a day.
        *validUntil = platform::NextLocalOffsetChange(now).value_or(now + 86400);
    }
}

uint32 XMacSystem::_VersionDecimal(const std::string& version)
{
    uint32 parts[3];
    if (!ParseVersion(version, parts))
        return 0;
    // "6.1.18" gives 60000 + 100 + 18 = 60118.
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

void XMacSystem::GetOSVersionString(VString& text)
{
    // The language runs this initializer once even if several threads arrive together, so no mutex
    // is needed here.
    static const VString version = [] {
        std::string value = "Linux " + platform::KernelRelease();
        const std::string distribution = platform::DistributionName();
        if (!distribution.empty())
            value += " (" + distribution + ")";
        return FromUTF8(value);
    }();
    text = version;
}

uint32 XMacSystem::MAC_GetSystemVersionDecimal()
{
    return _VersionDecimal(platform::KernelRelease());
}

bool XMacSystem::IsUnderRosettaTranslation()
{
    // No translation layer on Linux.
    return false;
}

void XMacSystem::_CompactProcessorText(VString& text)
{
    int32 start = 0;
    int32 end = text.GetLength();
    const UniChar* units = text.GetCPointer();
    while (start < end && IsWhiteSpace(units[start]))
        ++start;
    while (end > start && IsWhiteSpace(units[end - 1]))
        --end;
    std::u16string compact;
    for (int32 i = start; i < end; ++i) {
        // Comparing with the last unit kept shrinks a run of spaces of any length to one in a
        // single pass. Tabs and line ends inside the text stay. The test for empty comes first
        // because back() needs at least one unit.
        if (units[i] == u' ' && !compact.empty() && compact.back() == u' ')
            continue;
        compact += units[i];
    }
    // units points into text, so text may be overwritten only after the loop has finished reading.
    text.FromUniString(compact.data(), static_cast<int32>(compact.size()));
}

void XMacSystem::GetProcessorTypeString(VString& text, bool compact)
{
    // Computed once, with the flag of the first call.
    static std::mutex mutex;
    static bool computed = false;
    static VString* cached = nullptr;
    // Held across the check and the computation, so that two first callers cannot both fill the
    // cache.
    std::lock_guard lock(mutex);
    if (!computed) {
        const std::string brand = platform::ProcessorBrand();
        VString value = brand.empty() ? VString("-") : FromUTF8(brand);
        if (compact && value.GetLength() > 1)
            _CompactProcessorText(value);
        // Kept for the life of the process: callers may ask from destructors
        // of static objects.
        cached = new VString(value);
        computed = true;
    }
    text = *cached;
}

uint32 XMacSystem::Random(bool seeded)
{
    if (seeded)
        return platform::SeededRandom();
    uint32 value = 0;
    platform::StrongRandomBytes(&value, sizeof value);
    // Clearing the top bit makes the value fit a signed 32-bit integer as well. The seeded branch
    // above returns its number unmasked.
    return value & 0x7FFFFFFFu;
}

void XMacSystem::Random(void* buffer, size_t size)
{
    if (buffer != nullptr && size > 0)
        platform::StrongRandomBytes(buffer, size);
}

uint32 XMacSystem::GetEnabledCoresNumber()
{
    return AtLeastOne(platform::EnabledCoreCount());
}

void XMacSystem::GetSystemBuildNumber(VString& text)
{
    const std::string release = platform::KernelRelease();
    // Without a release text the caller's text is left as it was, not cleared.
    if (!release.empty())
        text = FromUTF8(release);
}

void XMacSystem::GetComputerManufacturer(VString& text)
{
    const std::string model = platform::MachineModel();
    if (!model.empty())
        text = FromUTF8(model);
}

void XMacSystem::_FullOSNameFromRelease(const std::string& release, VString& text)
{
    uint32 parts[3];
    // The answer can be ignored because the parts are zeroed before parsing: "abc" becomes "Linux
    // 0.0.0 (abc)", and "6.1.0-18-amd64" becomes "Linux 6.1.0 (6.1.0-18-amd64)".
    ParseVersion(release, parts);
    const std::string name = "Linux " + std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
                             std::to_string(parts[2]) + " (" + release + ")";
    text = FromUTF8(name);
}

void XMacSystem::GetFullOSName(VString& text)
{
    _FullOSNameFromRelease(platform::KernelRelease(), text);
}

}  // namespace vemo
