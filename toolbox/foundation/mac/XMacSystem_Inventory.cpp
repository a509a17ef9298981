// The inventory of XMacSystem: network adapters, volumes and the disks under
// them, traffic rates and processor loads.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Disks.h"
#include "platform/NetworkInterfaces.h"
#include "platform/Processes.h"
#include "platform/SystemInfo.h"
#include "toolbox/files/mac/XMacVolumes.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/mac/XMacSystem.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/foundation/VASCII.h"

namespace vemo {

namespace {

// Text values in the JSON results go through here, so whatever the platform layer returns is read
// as UTF-8, with its length passed along.
VJSONValue Text(const std::string& utf8)
{
    VString text;
    text.FromBlock(utf8.data(), utf8.size(), VTC_UTF_8);
    return VJSONValue(text);
}

// JSON numbers are doubles here, which hold whole numbers exactly up to 2^53, far beyond a volume
// size counted in units of 1024 bytes.
VJSONValue Number(double number)
{
    return VJSONValue(number);
}

// A new object value and the object it holds, for filling in.
VJSONValue NewObject(VJSONObject*& object)
{
    VJSONValue value(JSON_object);
    object = value.GetObject();
    return value;
}

// Works like NewObject: the raw pointer is for filling the array, the returned value is what goes
// into the parent.
VJSONValue NewArray(VJSONArray*& array)
{
    VJSONValue value(JSON_array);
    array = value.GetArray();
    return value;
}

void Set(VJSONObject* object, const char* name, const VJSONValue& value)
{
    object->SetProperty(VString(name), value);
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = FoldASCII(c);
    return text;
}

// Orders map keys by their folded form, so "EN0" and "en0" are one key. Both strings are copied
// for each comparison, which is fine for a handful of interfaces.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const { return LowerCase(a) < LowerCase(b); }
};

// The samples shared by every caller, and their lock.
struct Samples {
    // Guards the samples below. Computing a result and replacing the sample it was measured from
    // must happen under one lock, or two callers could measure from the same start.
    std::mutex mutex;
    XMacSystem::TrafficSample traffic;
    // While a have flag is false, the sample next to it has no meaning and must not be used as the
    // start of a measure.
    bool haveProcessorTimes = false;
    std::vector<platform::ProcessorTimes> processorTimes;
    bool haveProcessTimes = false;
    platform::ProcessTimes processTimes;
};

Samples& SharedSamples()
{
    static auto* samples = new Samples;  // never destroyed: callers may sample during exit
    return *samples;
}

// The counters are unsigned, so a plain 5 - 8 would wrap to a huge number and swamp the sums in
// _ComputeProcessorLoad.
uint64 Difference(uint64 now, uint64 before)
{
    return now >= before ? now - before : 0;  // a counter that went back counts nothing
}

}  // namespace

// Works in two passes: the first groups the usable addresses by interface name, the second walks
// the interfaces and emits those that have a group. The output therefore follows the order of
// interfaces, and an interface without a usable address is left out.
void XMacSystem::_AppendNetworkAdapters(const std::vector<platform::InterfaceAddress>& addresses,
                                        const std::vector<platform::NetworkInterface>& interfaces, VJSONArray& out)
{
    std::map<std::string, VJSONValue, CaseInsensitiveLess> kept;
    for (const platform::InterfaceAddress& address : addresses) {
        // An address must pass every test: interface up, multicast capable, neither loopback nor
        // point-to-point, and a netmask of the address's own family.
        if (!address.up || address.loopback || address.pointToPoint || !address.multicast ||
            !address.netmaskOfSameFamily)
            continue;
        if (address.ipv6 && address.unsettledIPv6)
            continue;
        auto found = kept.find(address.interfaceName);
        // The array is created at the first accepted address, so a name present in the map has at
        // least one entry.
        if (found == kept.end())
            found = kept.emplace(address.interfaceName, VJSONValue(JSON_array)).first;
        VJSONObject* entry = nullptr;
        const VJSONValue value = NewObject(entry);
        Set(entry, "ip", Text(address.text));
        Set(entry, "type", Text(address.ipv6 ? "ipv6" : "ipv4"));
        found->second.GetArray()->Push(value);
    }
    for (const platform::NetworkInterface& interface : interfaces) {
        const auto found = kept.find(interface.name);
        if (found == kept.end())
            continue;
        const std::string type = LowerCase(interface.type);
        VJSONObject* adapter = nullptr;
        const VJSONValue value = NewObject(adapter);
        // The folded type serves only for the comparison. A type other than these two is passed on
        // in its original spelling.
        Set(adapter, "type", Text(type == "ieee80211" ? "wifi" : type == "ethernet" ? "ethernet" : interface.type));
        Set(adapter, "name", Text(interface.name));
        Set(adapter, "ipAddresses", found->second);
        out.Push(value);
    }
}

void XMacSystem::GetNetworkAdaptersInformations(VJSONArray& out)
{
    std::vector<platform::InterfaceAddress> addresses;
    std::vector<platform::NetworkInterface> interfaces;
    // Both lists are needed for the join, so if either cannot be read, out stays as the caller
    // gave it.
    if (!platform::ListInterfaceAddresses(addresses) || !platform::ListNetworkInterfaces(interfaces))
        return;
    _AppendNetworkAdapters(addresses, interfaces, out);
}

// Appends one volume. The "disk" property has three forms: an object for a network volume or a
// single disk, an array for a set of disks, and no property at all when a local device could not
// be described.
void XMacSystem::_AppendVolume(const platform::MountEntry& mount, const platform::VolumeSpace& space,
                               const std::string& label, const platform::VolumeDevice* device, VJSONArray& out)
{
    if (space.totalBlocks == 0)
        return;
    // Sizes are reported in units of 1024 bytes: 1000 blocks of 4096 bytes give 4000.
    const double capacity = static_cast<double>(space.blockSize * space.totalBlocks / 1024);
    const double available = static_cast<double>(space.blockSize * space.freeBlocks / 1024);
    VJSONObject* volume = nullptr;
    const VJSONValue value = NewObject(volume);
    Set(volume, "mountPoint", Text(mount.mountPoint));
    Set(volume, "capacity", Number(capacity));
    Set(volume, "available", Number(available));
    Set(volume, "filesystem", Text(mount.fileSystem));
    Set(volume, "name", Text(label));
    // Tested before the device, since a network volume has no local disk to describe. Its disk
    // entry has the same keys as a local one, with the volume's capacity as the size.
    if (platform::IsNetworkFileSystem(mount.fileSystem)) {
        VJSONObject* disk = nullptr;
        const VJSONValue diskValue = NewObject(disk);
        Set(disk, "interface", Text("network"));
        Set(disk, "description", Text(""));
        Set(disk, "identifier", Text(""));
        Set(disk, "size", Number(capacity));
        Set(volume, "disk", diskValue);
    } else if (device != nullptr && device->isSet) {
        VJSONArray* members = nullptr;
        const VJSONValue membersValue = NewArray(members);
        for (const platform::BlockDevice& member : device->members) {
            VJSONObject* entry = nullptr;
            const VJSONValue entryValue = NewObject(entry);
            Set(entry, "size", Number(static_cast<double>(member.sizeBytes / 1024)));
            Set(entry, "description", Text(member.model));
            Set(entry, "interface", Text(LowerCase(member.protocol)));
            // A set member without a UUID gets no "identifier" at all, while the single disk below
            // writes the property even when it is empty.
            if (!member.uuid.empty())
                Set(entry, "identifier", Text(member.uuid));
            members->Push(entryValue);
        }
        Set(volume, "disk", membersValue);
    } else if (device != nullptr) {
        VJSONObject* disk = nullptr;
        const VJSONValue diskValue = NewObject(disk);
        Set(disk, "interface", Text(LowerCase(device->media.protocol)));
        Set(disk, "description", Text(device->media.model));
        Set(disk, "size", Number(static_cast<double>(device->media.sizeBytes / 1024)));
        Set(disk, "identifier", Text(device->media.uuid));
        Set(volume, "disk", diskValue);
    }
    out.Push(value);
}

void XMacSystem::GetDiskPartitionsInfos(VJSONArray& out)
{
    std::vector<platform::MountEntry> mounts;
    if (!platform::ReadMountTable(mounts))
        return;
    for (const platform::MountEntry& mount : mounts) {
        platform::VolumeSpace space;
        // Mounts that report no blocks are dropped here, before the device and label lookups are
        // made for them.
        if (!platform::ReadVolumeSpace(mount.mountPoint, space) || space.totalBlocks == 0)
            continue;
        platform::VolumeDevice device;
        // The device is queried only for local file systems. When the query fails, a null pointer
        // is passed on below, so a partly filled description is not reported.
        const bool known =
            !platform::IsNetworkFileSystem(mount.fileSystem) && platform::DescribeVolumeDevice(mount.source, device);
        // A device without a label is named as the volume table names it.
        std::string name = platform::VolumeLabel(mount.source);
        if (name.empty())
            XMacVolumes::Get().GetVolumeNameFromMountPath(mount.mountPoint, name);
        _AppendVolume(mount, space, name, known ? &device : nullptr, out);
    }
}

// Appends the received rate and then the sent rate, in counter units per second, and moves
// previous forward. It does not clear rates, so the caller must. The first sample only sets the
// starting point and returns false.
bool XMacSystem::_ComputeTrafficRates(TrafficSample& previous, const TrafficSample& current, std::vector<double>& rates)
{
    if (!previous.taken) {
        previous = current;
        return false;
    }
    // No time has passed: no rate, and the previous sample stays the start of
    // the next measure.
    if (current.milliseconds <= previous.milliseconds)
        return false;
    bool computed = false;
    // If either counter went back, for instance after a reset, no rate is given, but current still
    // becomes the new start, so the next call can measure again.
    if (current.received >= previous.received && current.sent >= previous.sent) {
        const double milliseconds = static_cast<double>(current.milliseconds - previous.milliseconds);
        // For example, 4000 more units in 2000 ms give 4000 / 2000 * 1000 = 2000 per second.
        rates.push_back((current.received - previous.received) / milliseconds * 1000);
        rates.push_back((current.sent - previous.sent) / milliseconds * 1000);
        computed = true;
    }
    previous = current;
    return computed;
}

bool XMacSystem::GetInOutNetworkStats(std::vector<double>& rates)
{
    rates.clear();
    uint64 received = 0, sent = 0;
    if (!platform::ReadTrafficTotals(received, sent))
        return false;
    TrafficSample current;
    current.taken = true;
    // Whole milliseconds: two calls within the same one yield no rate.
    current.milliseconds = platform::MonotonicNanoseconds() / 1000000u;
    current.received = static_cast<double>(received);
    current.sent = static_cast<double>(sent);
    Samples& samples = SharedSamples();
    // The totals were read before locking, so two threads may get here in the opposite order of
    // their readings. The older sample then fails the time test in _ComputeTrafficRates and is
    // ignored.
    std::lock_guard lock(samples.mutex);
    return _ComputeTrafficRates(samples.traffic, current, rates);
}

// Returns the busy share of the time between two samples, summed over the processors found in
// both. With 40 busy and 60 idle ticks on one processor and 100 idle on another, the load is 40 /
// 200 = 0.2.
double XMacSystem::_ComputeProcessorLoad(const std::vector<platform::ProcessorTimes>& previous,
                                         const std::vector<platform::ProcessorTimes>& current)
{
    uint64 busy = 0, total = 0;
    for (const platform::ProcessorTimes& now : current) {
        for (const platform::ProcessorTimes& before : previous) {
            // Processors are matched by their number, not by position, so one that appears in only
            // one sample adds nothing.
            if (before.processor != now.processor)
                continue;
            const uint64 processorBusy = Difference(now.user, before.user) + Difference(now.system, before.system) +
                                         Difference(now.nice, before.nice);
            busy += processorBusy;
            total += processorBusy + Difference(now.idle, before.idle);
            break;
        }
    }
    // The sum over every processor is the load of the whole machine already.
    return total == 0 ? 1.0 : static_cast<double>(busy) / static_cast<double>(total);
}

// Measures the load since the last call by any caller, as the sample is shared. The first call has
// nothing to compare with: it stores its sample, leaves load at 0 and returns false.
bool XMacSystem::GetProcessorsPercentageUse(double& load)
{
    load = 0;
    std::vector<platform::ProcessorTimes> times;
    if (!platform::ReadProcessorTimes(times))
        return false;
    Samples& samples = SharedSamples();
    std::lock_guard lock(samples.mutex);
    const bool answered = samples.haveProcessorTimes;
    if (answered)
        load = _ComputeProcessorLoad(samples.processorTimes, times);
    samples.processorTimes = std::move(times);
    samples.haveProcessorTimes = true;
    return answered;
}

// Returns -1 when the times cannot be read, otherwise the process's share of the whole machine
// since the previous call.
double XMacSystem::GetApplicationProcessorsPercentageUse()
{
    platform::ProcessTimes times;
    if (!platform::ReadOwnProcessTimes(times))
        return -1;
    // Without an earlier sample, the measure runs from the start of the process, giving its
    // average over its lifetime.
    double processor = times.processorSeconds;
    double elapsed = times.nowSeconds - times.startSeconds;
    {
        Samples& samples = SharedSamples();
        std::lock_guard lock(samples.mutex);
        // The clock must have moved on since the stored sample; otherwise the lifetime values set
        // above stay in use.
        if (samples.haveProcessTimes && times.nowSeconds > samples.processTimes.nowSeconds) {
            processor = times.processorSeconds - samples.processTimes.processorSeconds;
            elapsed = times.nowSeconds - samples.processTimes.nowSeconds;
        }
        samples.processTimes = times;
        samples.haveProcessTimes = true;
    }
    if (elapsed <= 0 || processor <= 0)
        return 0;
    // Dividing by the processor count scales the result to the machine: 2 processor seconds in 4
    // elapsed seconds on 8 logical processors give 0.0625.
    return processor / elapsed / GetNumberOfLogicalProcessors();
}

// Makes the next call of each measure behave like the first one. The old processTimes may stay,
// because its flag keeps it from being read.
void XMacSystem::_ResetSamples()
{
    Samples& samples = SharedSamples();
    std::lock_guard lock(samples.mutex);
    samples.traffic = TrafficSample();
    samples.haveProcessorTimes = false;
    samples.processorTimes.clear();
    samples.haveProcessTimes = false;
}

}  // namespace vemo
