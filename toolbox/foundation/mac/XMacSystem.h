#pragma once
// The platform half of VSystem, over the stand-ins of platform/.
//
// The functions whose names begin with '_' hold the arithmetic and the
// shapes of the answers apart from the system reads, so that tests can give
// them cases the machine cannot show.

#include <string>
#include <vector>

#include "toolbox/foundation/VSystem.h"

namespace vemo {

class VString;

namespace platform {
class Alert;
struct BlockDevice;
struct InterfaceAddress;
struct MountEntry;
struct NetworkInterface;
struct ProcessorTimes;
struct VolumeDevice;
struct VolumeSpace;
}  // namespace platform

class XMacSystem {
public:
    XMacSystem() = delete;

    // Clocks: the 32-bit counts of a monotonic nanosecond count, and the
    // distance between two tick counts the shorter way round.
    static uint32 _TicksFromNanoseconds(uint64 nanoseconds);
    static uint32 _MillisecondsFromNanoseconds(uint64 nanoseconds);
    static uint32 _TickDistance(uint32 now, uint32 start);

    static uint32 GetNumberOfLogicalProcessors();
    static uint32 GetNumberOfPhysicalProcessors();

    static size_t GetVMPageSize();
    static void* VirtualAlloc(size_t size, const void* address);
    static void VirtualFree(void* pointer, size_t size);
    static bool VirtualQuery(const void* pointer, size_t* size, uint32* isFree, const void** base);

    // Computes the standard and current offsets of the local zone, and the
    // moment after which they must be computed again.
    static void UpdateGMTOffset(int32* standard, int32* withDaylight, int64* validUntil);

    static void GetOSVersionString(VString& text);
    static uint32 MAC_GetSystemVersionDecimal();
    // major * 10000 + minor * 100 + patch of a version text such as "6.1.0-18";
    // missing numbers count 0; 0 when the text begins with no number.
    static uint32 _VersionDecimal(const std::string& version);
    static bool IsUnderRosettaTranslation();

    static void GetProcessorTypeString(VString& text, bool compact);
    // The compact form: white space trimmed at both ends, every double space
    // made one, repeatedly.
    static void _CompactProcessorText(VString& text);

    // Random numbers: with `seeded` the process's seeded generator, otherwise
    // a strong value in 0 to 2^31 - 1; and strong random bytes.
    static uint32 Random(bool seeded);
    static void Random(void* buffer, size_t size);

    // Alerts.
    struct NotificationButtons {
        const char* defaultTitle = nullptr;
        const char* alternateTitle = nullptr;  // null: none
        const char* otherTitle = nullptr;      // null: none
        ENotificationResponse defaultCode = ERN_None;
        ENotificationResponse alternateCode = ERN_None;
        ENotificationResponse otherCode = ERN_None;
    };
    // The buttons of a flags value.
    static NotificationButtons _GetNotificationButtons(uint32 flags);
    static bool DisplayNotification(const VString& title, const VString& message, uint32 flags,
                                    ENotificationResponse* response);
    static void CancelAllPendingUserNotifications();
    // Called when a pending alert is answered: takes it out of the pending
    // list; an alert no longer listed changes nothing.
    static void _UserNotificationCallBack(const platform::Alert* alert, unsigned long responseFlags);
    static size_t _GetPendingUserNotificationCount();

    // Inventory.
    static void GetNetworkAdaptersInformations(VJSONArray& out);
    // The adapter objects of an address list over the system's interfaces.
    static void _AppendNetworkAdapters(const std::vector<platform::InterfaceAddress>& addresses,
                                       const std::vector<platform::NetworkInterface>& interfaces, VJSONArray& out);

    static void GetDiskPartitionsInfos(VJSONArray& out);
    // The volume object of one mount; `device` null when the mount has no
    // known block device. Nothing is appended for a volume without blocks.
    static void _AppendVolume(const platform::MountEntry& mount, const platform::VolumeSpace& space,
                              const std::string& label, const platform::VolumeDevice* device, VJSONArray& out);

    // A traffic sample: monotonic milliseconds and byte totals.
    struct TrafficSample {
        bool taken = false;
        uint64 milliseconds = 0;
        double received = 0;
        double sent = 0;
    };
    static bool GetInOutNetworkStats(std::vector<double>& rates);
    // The rates from the previous sample to the current one (appended to
    // `rates`); false when there is none. Updates the previous sample unless
    // no time has passed.
    static bool _ComputeTrafficRates(TrafficSample& previous, const TrafficSample& current, std::vector<double>& rates);

    static bool GetProcessorsPercentageUse(double& load);
    // The machine load between two samples of every processor's counters:
    // busy / (busy + idle) over all processors, or 1 when no tick passed.
    static double _ComputeProcessorLoad(const std::vector<platform::ProcessorTimes>& previous,
                                        const std::vector<platform::ProcessorTimes>& current);
    static double GetApplicationProcessorsPercentageUse();
    // Forgets the samples of the traffic rates and the loads.
    static void _ResetSamples();

    static uint32 GetEnabledCoresNumber();
    static void GetSystemBuildNumber(VString& text);
    static void GetComputerManufacturer(VString& text);
    static void GetFullOSName(VString& text);
    // "Linux <major>.<minor>.<patch> (<release>)".
    static void _FullOSNameFromRelease(const std::string& release, VString& text);
};

}  // namespace vemo
