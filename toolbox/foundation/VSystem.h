#pragma once
// The toolbox's door to the operating system for questions that are not about
// files: the system version, clocks and time zones, processors and memory,
// virtual memory, processes, user and host names, the search for an
// executable, random numbers, symbol names, user alerts and the inventory of
// the machine (network adapters, volumes, load).
//
// Queries push no errors: a failed query answers as documented per operation.

#include <vector>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VFilePath;
class VJSONArray;
class VString;

// The macOS versions that callers can require. The Linux build meets them all.
enum SystemVersion : int32 {
    SystemVersion_MacOS_10_9 = 11,
    SystemVersion_MacOS_10_10 = 12,
    SystemVersion_MacOS_10_11 = 13,
    SystemVersion_MacOS_10_12 = 14,
    SystemVersion_MacOS_10_13 = 15,
    SystemVersion_MacOS_10_14 = 16,
    SystemVersion_MacOS_10_15 = 17,
    SystemVersion_MacOS_11 = 18,
    SystemVersion_MacOS_12 = 19,
    SystemVersion_MacOS_13 = 20,
    SystemVersion_MacOS_14 = 21,
    SystemVersion_MacOS_15 = 22,
};

// The answer of an alert: the title of the button pressed.
enum ENotificationResponse : int32 {
    ERN_None = 0,  // no answer: the alert could not be shown or waited for
    ERN_OK = 1,
    ERN_Cancel = 2,
    ERN_Yes = 3,
    ERN_No = 4,
    ERN_Abort = 5,
    ERN_Retry = 6,
    ERN_Ignore = 7,
    ERN_Dismissed = 8,  // the alert went away without a button (cancelled)
};

// Flags of DisplayNotification: the button set in bits 0-3, the default
// button in bits 4-5, the alert level in bit 9.
inline constexpr uint32 kNotificationButtonsMask = 0x0F;
inline constexpr uint32 kNotificationOKCancel = 1;
inline constexpr uint32 kNotificationYesNo = 2;
inline constexpr uint32 kNotificationYesNoCancel = 4;
inline constexpr uint32 kNotificationRetryIgnoreAbort = 5;
inline constexpr uint32 kNotificationDefaultFirst = 0x10;
inline constexpr uint32 kNotificationDefaultSecond = 0x20;
inline constexpr uint32 kNotificationCaution = 0x200;

class VSystem {
public:
    VSystem() = delete;

    // Why WaitForProcess answered false.
    enum EWFP_Reason : int32 {
        EWFP_NotAChild = 1,  // the process is no child of this one, or no longer exists
        EWFP_NotEnded = 2,   // the process has not ended yet
        EWFP_Other = 3,      // kept for callers; never given
    };

    // Draws one strong random number; true. DeInit does nothing.
    static bool Init();
    static void DeInit();

    // System version. Every macOS requirement is met on Linux: true.
    static bool IsSystemVersionOrAbove(SystemVersion version);
    // "Linux <kernel release>", then the distribution's name in parentheses
    // when the system gives one; computed once.
    static void GetOSVersionString(VString& text);
    // The kernel's version as major * 10000 + minor * 100 + patch; 0 when it
    // cannot be read.
    static uint32 MAC_GetSystemVersionDecimal();

    // Broken-down times: short[7] holding year, month (1-12), day, hour,
    // minute, second, millisecond. These two convert elements 0 to 5 in place
    // between the local zone and UTC and leave element 6 alone; an array whose
    // year is 0 is left unchanged when its month or its hour is 0.
    static void LocalToUTCTime(short* time);
    static void UTCToLocalTime(short* time);
    // The current time in UTC or in the local zone, all seven elements.
    static void GetSystemUTCTime(short* time);
    static void GetSystemLocalTime(short* time);
    // Seconds east of UTC of the local zone: now, daylight saving included,
    // or the zone's standard offset. Recomputed after each daylight-saving
    // change of the zone.
    static int32 GetGMTOffset(bool withDaylight);
    // Recomputes both offsets now.
    static void UpdateGMTOffset();
    // Reads the local zone again (TZ or the system's zone changed), then
    // recomputes both offsets.
    static void SystemDateTimeChanged();
    // Kept for callers that expand two-digit years; 0 at start.
    static void SetCenturyPivotYear(short year);
    static short GetCenturyPivotYear();

    // Clocks. Ticks are sixtieths of a second since the system started; the
    // current time is milliseconds since the system started. Both wrap around.
    static uint32 GetCurrentTicks();
    // How far the current ticks are from start, either way: the shorter way
    // round the 32-bit circle, so a count that wrapped in between still gives
    // the ticks that passed.
    static uint32 GetCurrentDeltaTicks(uint32 start);
    static uint32 GetCurrentTime();
    // Whole seconds since the system booted; a failing query answers its
    // negative result.
    static int32 GetUptime();
    static void GetProfilingCounter(int64& counter);
    // Units of the profiling counter per second.
    static int64 GetProfilingFrequency();
    static uint64 GetMicrosecFromProfilingCounter();
    // Sleeps that long, resuming after interruptions for the time that was
    // left; 0 or less returns at once.
    static void Delay(int32 milliseconds);

    // User-interface constants, in ticks or pixels.
    static uint32 GetDoubleClicTicks();
    static uint32 GetCaretTicks();
    static uint32 GetTipsDelayTicks();
    static uint32 GetTipsTimeoutTicks();
    static uint32 GetSelectDelayTicks();
    static int32 GetDoubleClicOffsetWidth();
    static int32 GetDoubleClicOffsetHeight();
    static int32 GetDragOffset();

    // Processors, asked once and cached; a failed query or a value below 2
    // gives 1.
    static uint32 GetNumberOfLogicalProcessors();
    static uint32 GetNumberOfPhysicalProcessors();
    // The processor's brand text, or "-". With `compact`, white space is
    // trimmed at both ends and runs of spaces become one. Computed on the
    // first call, with that call's flag, and cached.
    static void GetProcessorTypeString(VString& text, bool compact);

    // Memory, in bytes; 0 on failure.
    static uint64 GetPhysicalMemSize();
    static uint64 GetPhysicalFreeMemSize();
    static uint64 GetApplicationPhysicalMemSize();
    static uint64 VirtualMemoryUsedSize();

    // Virtual memory.
    static size_t GetVMPageSize();
    static size_t RoundUpVMPageSize(size_t size);
    // Whole pages of zeroed memory, at `address` when it is not null (and only
    // there: never over memory already mapped), anywhere otherwise; null on
    // failure.
    static void* VirtualAlloc(size_t size, const void* address);
    // The same, tried once more when the first try fails; `first` answers
    // whether the first try succeeded.
    static void* VirtualAllocPhysicalMemory(size_t size, const void* address, bool* first);
    // Gives the pages back (size rounded up to pages).
    static void VirtualFree(void* pointer, size_t size, bool physical);
    // Looks up the mapped region at or after `pointer`. Before the region: the
    // gap (size = region start - pointer, isFree 1, base = pointer); inside it:
    // the region (isFree 0, base = region start); nothing found: size 0,
    // isFree 0, base null. Each out-pointer may be null. Answers size != 0.
    static bool VirtualQuery(const void* pointer, size_t* size, uint32* isFree, const void** base);

    // Processes.
    // Appends the ID of every process of the system (ascending); the list is
    // not cleared first and stays unchanged when the table cannot be read.
    static void GetProcessList(std::vector<int>& pids);
    // Sets `name` to the process's short command name when there is such a
    // process; true whenever the process table could be read.
    static bool GetProcessName(int pid, VString& name);
    // The process's executable path; false (and `path` unchanged) when it
    // cannot be read.
    static bool GetProcessPath(int pid, VString& path);
    // Sends SIGKILL; false for IDs of 0 or less (never a process group) and
    // when the signal could not be sent.
    static bool KillProcess(int pid);
    // Reaps an ended child. A negative timeout waits until it ends; 0 or more
    // only looks. False otherwise, with the reason when `reason` is not null
    // (other failures leave it unchanged).
    static bool WaitForProcess(int pid, int32 timeout, EWFP_Reason* reason);

    // Users, host and executables.
    // The user's full name (or login name when the system has none).
    static void GetLoginUserName(VString& name);
    static void GetCurrentUserName(VString& name);
    // Unchanged when the machine has no name.
    static void GetHostName(VString& name);
    // Looks for an executable: a name holding "/" is resolved as a path;
    // any other name is looked for in the absolute folders of "PATH". Found:
    // `path` is set and the answer is true; not found: `path` is cleared.
    static bool SearchExecutablePath(const VString& name, VFilePath& path);

    // Miscellany.
    // The demangled form of a compiled symbol name, or the name itself.
    static void DemangleSymbol(const char* symbol, VString& out);
    static bool AllowedToGetSystemInfo();

    // User alerts. Shows an alert with the flags' button set; true when the
    // system accepted it. With a response pointer it waits for the answer;
    // without one it returns at once and the alert stays pending.
    static bool DisplayNotification(const VString& title, const VString& message, uint32 flags,
                                    ENotificationResponse* response);
    // Takes every pending alert down.
    static void CancelAllPendingUserNotifications();
    // Plays the alert sound.
    static void Beep();

    // Inventory. Nothing is pushed onto the error context: what cannot be
    // read is left out.
    // One object per network adapter with a usable address: "type", "name",
    // "ipAddresses" (objects with "ip" and "type").
    static void GetNetworkAdaptersInformations(VJSONArray& out);
    // One object per mounted volume with blocks: "mountPoint", "capacity" and
    // "available" (kilobytes), "filesystem", "name" and, when the device is
    // known, "disk".
    static void GetDiskPartitionsInfos(VJSONArray& out);
    // Clears the vector, then appends the bytes received and sent per second
    // since the previous call and answers true; false when no rate can be
    // given (first call, a counter went back, no time passed).
    static bool GetInOutNetworkStats(std::vector<double>& rates);
    // The machine's processor load since the previous call, 0 to 1; the
    // first call only takes a sample and answers false with load 0.
    static bool GetProcessorsPercentageUse(double& load);
    // This process's processor use since the previous call (the first call:
    // since it started) as a fraction of the whole machine; -1 on failure.
    static double GetApplicationProcessorsPercentageUse();
    // Physical cores online now; a failed query or a value below 2 gives 1.
    static uint32 GetEnabledCoresNumber();
    // The kernel release ("6.1.0-18-amd64"); unchanged when unreadable.
    static void GetSystemBuildNumber(VString& text);
    // The machine's model name; unchanged when unreadable.
    static void GetComputerManufacturer(VString& text);
    // "Linux 6.1.0 (6.1.0-18-amd64)": the kernel's version numbers, then the
    // kernel release in parentheses.
    static void GetFullOSName(VString& text);
};

}  // namespace vemo
