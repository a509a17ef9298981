#include "toolbox/foundation/VSystem.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Alert.h"
#include "platform/Processes.h"
#include "platform/Symbols.h"
#include "platform/SystemInfo.h"
#include "platform/TimeZone.h"
#include "platform/UserInfo.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/mac/XBSDSystem.h"
#include "toolbox/foundation/mac/XMacSystem.h"

namespace vemo {

namespace {

// Offsets of the local zone from UTC, and the wall-clock second from which
// they must be computed again (the next daylight-saving change).
std::atomic<int32> sGMTOffset{0};
std::atomic<int32> sGMTOffsetWithDayLight{0};
std::atomic<bool> sGMTOffsetValid{false};
std::atomic<int64> sGMTOffsetValidUntil{0};

std::atomic<int16> sCenturyPivotYear{0};

VString FromUTF8(const std::string& text)
{
    VString result;
    result.FromBlock(text.data(), text.size(), VTC_UTF_8);
    return result;
}

// An array whose year is 0 is left alone when its month or hour is 0.
bool IsUnsetTime(const short* time)
{
    return time[0] == 0 && (time[1] == 0 || time[3] == 0);
}

platform::CivilTime ToCivil(const short* time)
{
    return {time[0], time[1], time[2], time[3], time[4], time[5]};
}

void FromCivil(const platform::CivilTime& civil, short* time)
{
    time[0] = static_cast<short>(civil.year);
    time[1] = static_cast<short>(civil.month);
    time[2] = static_cast<short>(civil.day);
    time[3] = static_cast<short>(civil.hour);
    time[4] = static_cast<short>(civil.minute);
    time[5] = static_cast<short>(civil.second);
}

}  // namespace

bool VSystem::Init()
{
    XMacSystem::Random(false);
    return true;
}

void VSystem::DeInit() {}

bool VSystem::IsSystemVersionOrAbove(SystemVersion /*version*/)
{
    // The versions of the table are macOS versions; the Linux build has what
    // each of them stands for.
    return true;
}

void VSystem::GetOSVersionString(VString& text)
{
    XMacSystem::GetOSVersionString(text);
}

uint32 VSystem::MAC_GetSystemVersionDecimal()
{
    return XMacSystem::MAC_GetSystemVersionDecimal();
}

void VSystem::LocalToUTCTime(short* time)
{
    if (time == nullptr || IsUnsetTime(time))
        return;
    platform::CivilTime civil = ToCivil(time);
    if (platform::LocalToUTC(civil))
        FromCivil(civil, time);
}

void VSystem::UTCToLocalTime(short* time)
{
    if (time == nullptr || IsUnsetTime(time))
        return;
    platform::CivilTime civil = ToCivil(time);
    if (platform::UTCToLocal(civil))
        FromCivil(civil, time);
}

void VSystem::GetSystemUTCTime(short* time)
{
    int millisecond = 0;
    const int64 now = platform::WallClockSeconds(&millisecond);
    FromCivil(platform::UTCCivilTime(now), time);
    time[6] = static_cast<short>(millisecond);
}

void VSystem::GetSystemLocalTime(short* time)
{
    int millisecond = 0;
    const int64 now = platform::WallClockSeconds(&millisecond);
    FromCivil(platform::LocalCivilTime(now), time);
    time[6] = static_cast<short>(millisecond);
}

int32 VSystem::GetGMTOffset(bool withDaylight)
{
    // Computed again once the zone's next daylight-saving change has passed.
    if (!sGMTOffsetValid.load() || platform::WallClockSeconds() >= sGMTOffsetValidUntil.load())
        UpdateGMTOffset();
    return withDaylight ? sGMTOffsetWithDayLight.load() : sGMTOffset.load();
}

void VSystem::UpdateGMTOffset()
{
    int32 standard = 0, daylight = 0;
    int64 validUntil = 0;
    XMacSystem::UpdateGMTOffset(&standard, &daylight, &validUntil);
    sGMTOffset.exchange(standard);
    sGMTOffsetWithDayLight.exchange(daylight);
    sGMTOffsetValidUntil.exchange(validUntil);
    sGMTOffsetValid.store(true);
}

void VSystem::SystemDateTimeChanged()
{
    platform::ReloadTimeZone();
    UpdateGMTOffset();
}

void VSystem::SetCenturyPivotYear(short year)
{
    sCenturyPivotYear.store(year);
}

short VSystem::GetCenturyPivotYear()
{
    return sCenturyPivotYear.load();
}

uint32 VSystem::GetCurrentTicks()
{
    return XMacSystem::_TicksFromNanoseconds(platform::MonotonicNanoseconds());
}

uint32 VSystem::GetCurrentDeltaTicks(uint32 start)
{
    return XMacSystem::_TickDistance(GetCurrentTicks(), start);
}

uint32 VSystem::GetCurrentTime()
{
    return XMacSystem::_MillisecondsFromNanoseconds(platform::MonotonicNanoseconds());
}

int32 VSystem::GetUptime()
{
    const int64 seconds = platform::UptimeSeconds();
    return static_cast<int32>(seconds);
}

void VSystem::GetProfilingCounter(int64& counter)
{
    counter = static_cast<int64>(platform::MonotonicNanoseconds());
}

int64 VSystem::GetProfilingFrequency()
{
    // The profiling counter counts nanoseconds.
    return 1000000000;
}

uint64 VSystem::GetMicrosecFromProfilingCounter()
{
    return platform::MonotonicNanoseconds() / 1000u;
}

void VSystem::Delay(int32 milliseconds)
{
    if (milliseconds <= 0)
        return;
    platform::SleepNanoseconds(static_cast<uint64>(milliseconds) * 1000000u);
}

uint32 VSystem::GetDoubleClicTicks()
{
    // No system-wide double-click preference on Linux: half a second.
    return 30;
}

uint32 VSystem::GetCaretTicks()
{
    return 60;
}

uint32 VSystem::GetTipsDelayTicks()
{
    return 60;
}

uint32 VSystem::GetTipsTimeoutTicks()
{
    return 600;
}

uint32 VSystem::GetSelectDelayTicks()
{
    return 15;
}

int32 VSystem::GetDoubleClicOffsetWidth()
{
    return 2;
}

int32 VSystem::GetDoubleClicOffsetHeight()
{
    return 2;
}

int32 VSystem::GetDragOffset()
{
    return 2;
}

uint32 VSystem::GetNumberOfLogicalProcessors()
{
    return XMacSystem::GetNumberOfLogicalProcessors();
}

uint32 VSystem::GetNumberOfPhysicalProcessors()
{
    return XMacSystem::GetNumberOfPhysicalProcessors();
}

void VSystem::GetProcessorTypeString(VString& text, bool compact)
{
    XMacSystem::GetProcessorTypeString(text, compact);
}

uint64 VSystem::GetPhysicalMemSize()
{
    return platform::PhysicalMemoryBytes();
}

uint64 VSystem::GetPhysicalFreeMemSize()
{
    return platform::FreeMemoryBytes();
}

uint64 VSystem::GetApplicationPhysicalMemSize()
{
    uint64 resident = 0, virtualSize = 0;
    return platform::ReadOwnMemoryUse(resident, virtualSize) ? resident : 0;
}

uint64 VSystem::VirtualMemoryUsedSize()
{
    uint64 resident = 0, virtualSize = 0;
    return platform::ReadOwnMemoryUse(resident, virtualSize) ? virtualSize : 0;
}

size_t VSystem::GetVMPageSize()
{
    return XMacSystem::GetVMPageSize();
}

size_t VSystem::RoundUpVMPageSize(size_t size)
{
    const size_t page = GetVMPageSize();
    return (size + page - 1) / page * page;
}

void* VSystem::VirtualAlloc(size_t size, const void* address)
{
    // A size so large that rounding it up to pages would wrap is refused.
    if (size == 0 || size > SIZE_MAX - GetVMPageSize())
        return nullptr;
    return XMacSystem::VirtualAlloc(RoundUpVMPageSize(size), address);
}

void* VSystem::VirtualAllocPhysicalMemory(size_t size, const void* address, bool* first)
{
    void* memory = VirtualAlloc(size, address);
    if (first != nullptr)
        *first = memory != nullptr;
    if (memory == nullptr)
        memory = VirtualAlloc(size, address);
    return memory;
}

void VSystem::VirtualFree(void* pointer, size_t size, bool /*physical*/)
{
    if (pointer != nullptr)
        XMacSystem::VirtualFree(pointer, RoundUpVMPageSize(size));
}

bool VSystem::VirtualQuery(const void* pointer, size_t* size, uint32* isFree, const void** base)
{
    return XMacSystem::VirtualQuery(pointer, size, isFree, base);
}

void VSystem::GetProcessList(std::vector<int>& pids)
{
    platform::ListProcessIDs(pids);
}

bool VSystem::GetProcessName(int pid, VString& name)
{
    if (!platform::CanReadProcessTable())
        return false;
    std::string text;
    if (platform::ReadProcessName(pid, text))
        name = FromUTF8(text);
    return true;
}

bool VSystem::GetProcessPath(int pid, VString& path)
{
    std::string text;
    if (!platform::ReadProcessExecutable(pid, text))
        return false;
    path = FromUTF8(text);
    return true;
}

bool VSystem::KillProcess(int pid)
{
    return platform::SendKillSignal(pid);
}

bool VSystem::WaitForProcess(int pid, int32 timeout, EWFP_Reason* reason)
{
    switch (platform::WaitForChildExit(pid, timeout < 0)) {
        case platform::ChildWait::Reaped: return true;
        case platform::ChildWait::NotChild:
            if (reason != nullptr)
                *reason = EWFP_NotAChild;
            return false;
        case platform::ChildWait::Running:
            if (reason != nullptr)
                *reason = EWFP_NotEnded;
            return false;
        case platform::ChildWait::Failed: break;
    }
    return false;
}

void VSystem::GetLoginUserName(VString& name)
{
    std::string text;
    if (platform::CurrentUserFullName(text))
        name = FromUTF8(text);
}

void VSystem::GetCurrentUserName(VString& name)
{
    std::string text;
    if (platform::CurrentUserShortName(text))
        name = FromUTF8(text);
}

void VSystem::GetHostName(VString& name)
{
    std::string text;
    if (platform::HostName(text))
        name = FromUTF8(text);
}

bool VSystem::SearchExecutablePath(const VString& name, VFilePath& path)
{
    return XBSDSystem::SearchExecutablePath(name, path);
}

void VSystem::DemangleSymbol(const char* symbol, VString& out)
{
    std::string text;
    if (platform::DemangleSymbol(symbol, text))
        out = FromUTF8(text);
    else if (symbol != nullptr)
        out = FromUTF8(symbol);
    else
        out.Clear();
}

bool VSystem::AllowedToGetSystemInfo()
{
    return true;
}

bool VSystem::DisplayNotification(const VString& title, const VString& message, uint32 flags,
                                  ENotificationResponse* response)
{
    return XMacSystem::DisplayNotification(title, message, flags, response);
}

void VSystem::CancelAllPendingUserNotifications()
{
    XMacSystem::CancelAllPendingUserNotifications();
}

void VSystem::Beep()
{
    platform::AlertSound();
}

void VSystem::GetNetworkAdaptersInformations(VJSONArray& out)
{
    XMacSystem::GetNetworkAdaptersInformations(out);
}

void VSystem::GetDiskPartitionsInfos(VJSONArray& out)
{
    XMacSystem::GetDiskPartitionsInfos(out);
}

bool VSystem::GetInOutNetworkStats(std::vector<double>& rates)
{
    return XMacSystem::GetInOutNetworkStats(rates);
}

bool VSystem::GetProcessorsPercentageUse(double& load)
{
    return XMacSystem::GetProcessorsPercentageUse(load);
}

double VSystem::GetApplicationProcessorsPercentageUse()
{
    return XMacSystem::GetApplicationProcessorsPercentageUse();
}

uint32 VSystem::GetEnabledCoresNumber()
{
    return XMacSystem::GetEnabledCoresNumber();
}

void VSystem::GetSystemBuildNumber(VString& text)
{
    XMacSystem::GetSystemBuildNumber(text);
}

void VSystem::GetComputerManufacturer(VString& text)
{
    XMacSystem::GetComputerManufacturer(text);
}

void VSystem::GetFullOSName(VString& text)
{
    XMacSystem::GetFullOSName(text);
}

}  // namespace vemo
