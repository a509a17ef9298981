/*
 * Checks how platform data becomes the JSON inventory of network adapters and volumes, and the
 * load and traffic figures. The plain tests hand made-up platform structures to the static helpers
 * of XMacSystem, so that exact JSON text and exact quotients can be compared. The fixture tests
 * write kernel files into a fake system root and go through the VSystem calls. Load and traffic
 * are measured against a sample kept from the call before, so the order of calls matters and the
 * fixture resets the samples around each test. The last test reads the real machine and checks
 * bounds and types instead of exact values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Disks.h"
#include "platform/NetworkInterfaces.h"
#include "platform/SystemInfo.h"
#include "tests/json/JSONTestText.h"
#include "tests/support/FakeSystemRoot.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/foundation/mac/XMacSystem.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {
namespace {

using test::JSONText;

// A new array with one reference, released at the end.
struct Array {
    Array() : fValue(JSON_array) {}
    VJSONArray& operator*() { return *fValue.GetArray(); }
    std::string Text() const { return JSONText(fValue); }
    VJSONValue fValue;
};

// Builds an address that passes the adapter filter: up, multicast and with a netmask of its own
// family. A test that wants an address left out changes a flag on the result, so a new filter
// condition must be met here too or the positive tests lose their addresses.
platform::InterfaceAddress Address(const char* interface, const char* text, bool ipv6 = false)
{
    platform::InterfaceAddress address;
    address.interfaceName = interface;
    address.text = text;
    address.ipv6 = ipv6;
    address.up = true;
    address.multicast = true;
    address.netmaskOfSameFamily = true;
    return address;
}

TEST(VSystemInventory, AdaptersListTheirKeptAddressesInOrder)
{
    std::vector<platform::InterfaceAddress> addresses = {
        Address("eth0", "192.168.1.10"),  Address("wlan0", "10.0.0.5"),
        Address("eth0", "192.168.1.11"),  Address("ETH0", "fe80::1", true),  // interface names compare ignoring case
        Address("docker0", "172.17.0.1"),                                    // not among the system's interfaces
    };
    // The result follows the order of this list, and within an adapter the order of the addresses.
    // The three eth0 addresses are gathered under one entry although wlan0 stands between them,
    // and the name is spelled as here, not "ETH0". lo and bond0 have no address in the list and so
    // get no entry at all, not an empty one.
    const std::vector<platform::NetworkInterface> interfaces = {
        {"lo", "Loopback", 1}, {"eth0", "Ethernet", 2}, {"wlan0", "IEEE80211", 3}, {"bond0", "bond", 4}};
    Array out;
    XMacSystem::_AppendNetworkAdapters(addresses, interfaces, *out);
    EXPECT_EQ(out.Text(),
              "[{\"type\":\"ethernet\",\"name\":\"eth0\",\"ipAddresses\":["
              "{\"ip\":\"192.168.1.10\",\"type\":\"ipv4\"},{\"ip\":\"192.168.1.11\",\"type\":\"ipv4\"},"
              "{\"ip\":\"fe80::1\",\"type\":\"ipv6\"}]},"
              "{\"type\":\"wifi\",\"name\":\"wlan0\",\"ipAddresses\":[{\"ip\":\"10.0.0.5\",\"type\":\"ipv4\"}]}]");
}

TEST(VSystemInventory, AddressesThatAreLeftOut)
{
    // Each case differs from an acceptable address in one flag, so a filter condition that stopped
    // working would put its address in the output. The lambdas capture nothing, which lets them
    // convert to the plain function pointer.
    const auto with = [](void (*change)(platform::InterfaceAddress&)) {
        platform::InterfaceAddress address = Address("eth0", "fd00::2", true);
        change(address);
        return address;
    };
    const std::vector<platform::InterfaceAddress> addresses = {
        with([](platform::InterfaceAddress& a) { a.up = false; }),
        with([](platform::InterfaceAddress& a) { a.loopback = true; }),
        with([](platform::InterfaceAddress& a) { a.pointToPoint = true; }),
        with([](platform::InterfaceAddress& a) { a.multicast = false; }),
        with([](platform::InterfaceAddress& a) { a.netmaskOfSameFamily = false; }),
        with([](platform::InterfaceAddress& a) { a.unsettledIPv6 = true; }),
    };
    Array out;
    // The one interface matches the name of all six addresses, so an unknown interface can't be
    // the reason they are missing.
    XMacSystem::_AppendNetworkAdapters(addresses, {{"eth0", "Ethernet", 2}}, *out);
    EXPECT_EQ(out.Text(), "[]");

    // A machine with only a loopback interface.
    platform::InterfaceAddress loopback = Address("lo", "127.0.0.1");
    loopback.loopback = true;
    loopback.multicast = false;
    XMacSystem::_AppendNetworkAdapters({loopback}, {{"lo", "Loopback", 1}}, *out);
    EXPECT_EQ(out.Text(), "[]");

    // Other kinds keep the system's type text.
    XMacSystem::_AppendNetworkAdapters({Address("bond0", "10.1.1.1")}, {{"bond0", "bond", 4}}, *out);
    EXPECT_EQ(out.Text(),
              "[{\"type\":\"bond\",\"name\":\"bond0\",\"ipAddresses\":[{\"ip\":\"10.1.1.1\",\"type\":\"ipv4\"}]}]");
}

TEST(VSystemInventory, VolumeShapes)
{
    // Block size, blocks in all and blocks available. The JSON counts in units of 1024 bytes: 4096
    // * 1000 / 1024 gives the capacity 4000, and 4096 * 250 / 1024 gives 1000 available. The
    // partition's 512000 bytes become size 500 in the same way.
    const platform::VolumeSpace space{4096, 1000, 250};
    platform::BlockDevice partition;
    partition.name = "sda1";
    partition.protocol = "SATA";
    partition.model = "Samsung SSD 860";
    partition.sizeBytes = 512000;
    partition.uuid = "0b5c-01";
    platform::VolumeDevice single;
    single.media = partition;
    platform::VolumeDevice set;
    // For a set, "disk" becomes an array with one object per member, and the set's own medium,
    // md0, doesn't appear in it.
    set.isSet = true;
    set.media.name = "md0";
    platform::BlockDevice member = partition;
    member.protocol = "nvme";
    // An empty identifier is left out of a set member's object, while the network disk below keeps
    // its "identifier" key with an empty text.
    member.uuid = "";
    set.members = {partition, member};

    // The comparison is by text, so the order of the keys counts, and it differs between the
    // shapes: a single disk starts with "interface", a set member with "size". Without a device
    // the network share still gets a "disk" whose size is the capacity of the volume, and tmpfs
    // gets no "disk" key.
    const struct {
        platform::MountEntry mount;
        const platform::VolumeDevice* device;
        const char* label;
        const char* json;
    } cases[] = {
        {{"/dev/sda1", "/", "ext4"},
         &single,
         "system",
         "{\"mountPoint\":\"/\",\"capacity\":4000,\"available\":1000,\"filesystem\":\"ext4\",\"name\":\"system\","
         "\"disk\":{\"interface\":\"sata\",\"description\":\"Samsung SSD "
         "860\",\"size\":500,\"identifier\":\"0b5c-01\"}}"},
        {{"server:/export", "/mnt/share", "nfs4"},
         nullptr,
         "",
         "{\"mountPoint\":\"/mnt/share\",\"capacity\":4000,\"available\":1000,\"filesystem\":\"nfs4\",\"name\":\"\","
         "\"disk\":{\"interface\":\"network\",\"description\":\"\",\"identifier\":\"\",\"size\":4000}}"},
        {{"/dev/md0", "/data", "xfs"},
         &set,
         "",
         "{\"mountPoint\":\"/data\",\"capacity\":4000,\"available\":1000,\"filesystem\":\"xfs\",\"name\":\"\","
         "\"disk\":[{\"size\":500,\"description\":\"Samsung SSD "
         "860\",\"interface\":\"sata\",\"identifier\":\"0b5c-01\"},"
         "{\"size\":500,\"description\":\"Samsung SSD 860\",\"interface\":\"nvme\"}]}"},
        {{"tmpfs", "/run", "tmpfs"},
         nullptr,
         "",
         "{\"mountPoint\":\"/run\",\"capacity\":4000,\"available\":1000,\"filesystem\":\"tmpfs\",\"name\":\"\"}"},
    };
    for (const auto& c : cases) {
        Array out;
        XMacSystem::_AppendVolume(c.mount, space, c.label, c.device, *out);
        EXPECT_EQ(out.Text(), std::string("[") + c.json + "]") << c.mount.mountPoint;
    }
    // A file system without blocks is no volume.
    Array out;
    XMacSystem::_AppendVolume({"proc", "/proc", "proc"}, {4096, 0, 0}, "", nullptr, *out);
    EXPECT_EQ(out.Text(), "[]");
}

TEST(VSystemInventory, TrafficRates)
{
    using Sample = XMacSystem::TrafficSample;
    // A sample is a flag that it is set, a time in milliseconds and two byte counters. The helper
    // updates this one itself, so the calls below depend on each other and can't be reordered.
    Sample previous;
    std::vector<double> rates;
    // The first sample only starts the measure.
    EXPECT_FALSE(XMacSystem::_ComputeTrafficRates(previous, {true, 1000, 5000, 100}, rates));
    EXPECT_TRUE(rates.empty());
    // 500 ms have passed: 1000 more bytes make 2000 a second, and 200 more make 400.
    EXPECT_TRUE(XMacSystem::_ComputeTrafficRates(previous, {true, 1500, 6000, 300}, rates));
    EXPECT_EQ(rates, (std::vector<double>{2000, 400}));

    // Two calls in the same millisecond: no rate, no division by zero, and the
    // measure goes on from the earlier sample.
    rates.clear();
    EXPECT_FALSE(XMacSystem::_ComputeTrafficRates(previous, {true, 1500, 7000, 300}, rates));
    EXPECT_TRUE(rates.empty());
    // Measured from 6000 at 1500 ms: 2000 bytes in one second. Had the refused sample of 7000 been
    // kept, the rate would be 1000.
    EXPECT_TRUE(XMacSystem::_ComputeTrafficRates(previous, {true, 2500, 8000, 300}, rates));
    EXPECT_EQ(rates, (std::vector<double>{2000, 0}));

    // A counter that went back gives no rate; the next call measures from it.
    rates.clear();
    EXPECT_FALSE(XMacSystem::_ComputeTrafficRates(previous, {true, 3000, 100, 400}, rates));
    EXPECT_TRUE(rates.empty());
    // 1000 bytes in the second since the counter stood at 100, which shows that the refused sample
    // replaced the previous one this time.
    EXPECT_TRUE(XMacSystem::_ComputeTrafficRates(previous, {true, 4000, 1100, 400}, rates));
    EXPECT_EQ(rates, (std::vector<double>{1000, 0}));
}

TEST(VSystemInventory, MachineLoadIsTheShareOfBusyTicksOverAllProcessors)
{
    // The processor's number, then its user, nice, system and idle ticks.
    const std::vector<platform::ProcessorTimes> before = {{0, 100, 0, 100, 800}, {1, 0, 0, 0, 1000}};
    // Processor 0 busy for 150 of 200 ticks, processor 1 idle for 200.
    const std::vector<platform::ProcessorTimes> after = {{0, 200, 20, 130, 850}, {1, 0, 0, 0, 1200}};
    // Processor 0 gains 100 user, 20 nice and 30 system ticks, 150 busy in all, and 50 idle. The
    // ticks of both processors are added before dividing, which gives 0.375.
    EXPECT_DOUBLE_EQ(XMacSystem::_ComputeProcessorLoad(before, after), 150.0 / 400.0);
    EXPECT_DOUBLE_EQ(XMacSystem::_ComputeProcessorLoad(before, before), 1.0) << "no tick passed";
    // A processor that appeared since the previous sample is left out.
    std::vector<platform::ProcessorTimes> more = after;
    more.push_back({2, 500, 0, 0, 0});
    // Processor 2 has no earlier ticks to subtract. Counting its 500 as new would give 650 of 900.
    EXPECT_DOUBLE_EQ(XMacSystem::_ComputeProcessorLoad(before, more), 150.0 / 400.0);
}

// The samples outlive a test because they belong to XMacSystem and not to the fixture. They are
// reset before the test, so that its first call has nothing to compare with, and after it, so that
// figures from the fake files don't reach a later test.
class VSystemInventoryFake : public test::FakeSystemRoot {
protected:
    void SetUp() override
    {
        FakeSystemRoot::SetUp();
        XMacSystem::_ResetSamples();
    }
    void TearDown() override
    {
        XMacSystem::_ResetSamples();
        FakeSystemRoot::TearDown();
    }
};

TEST_F(VSystemInventoryFake, ProcessorLoadFromTheKernelsCounters)
{
    Write("/proc/stat",
          "cpu  300 0 300 2000 0 0 0 0 0 0\n"
          "cpu0 100 0 100 1000 0 0 0 0 0 0\n"
          "cpu1 200 0 200 1000 0 0 0 0 0 0\n"
          "intr 1 2 3\n");
    // Starts at a value that can't be a load, to show that the first call writes 0 even though it
    // returns false.
    double load = 7;
    EXPECT_FALSE(VSystem::GetProcessorsPercentageUse(load));
    EXPECT_EQ(load, 0);
    // 100 busy ticks on each processor, 200 idle in all (50 of them waiting
    // for input or output): 200 of 400.
    Write("/proc/stat",
          "cpu  500 0 500 2200 0 0 0 0 0 0\n"
          "cpu0 150 0 150 1050 0 0 0 0 0 0\n"
          "cpu1 250 10 240 1100 50 0 0 0 0 0\n");
    EXPECT_TRUE(VSystem::GetProcessorsPercentageUse(load));
    // The expected value comes from the cpu0 and cpu1 lines. The "cpu" line on top gains 400 busy
    // ticks of 600 and would give two thirds, so the test also tells which lines are read.
    EXPECT_DOUBLE_EQ(load, 200.0 / 400.0);
}

TEST_F(VSystemInventoryFake, TrafficCounterGoingBack)
{
    // Builds the kernel's table with two header lines and the loopback row. In a row the first
    // number is the bytes received and the ninth the bytes sent.
    const auto table = [](const char* eth0Received, const char* eth0Sent) {
        return std::string(
                   "Inter-|   Receive                                                |  Transmit\n"
                   " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets\n"
                   "    lo: 999999 10 0 0 0 0 0 0 999999 10 0 0 0 0 0 0\n"
                   "  eth0: ") +
               eth0Received + " 10 0 0 0 0 0 0 " + eth0Sent + " 10 0 0 0 0 0 0\n";
    };
    Write("/proc/net/dev", table("5000", "7000"));
    std::vector<double> rates = {1, 2};
    EXPECT_FALSE(VSystem::GetInOutNetworkStats(rates));
    EXPECT_TRUE(rates.empty());
    // Received falls from 5000 to 4000 while sent rises. One counter going back is enough to drop
    // both rates.
    Write("/proc/net/dev", table("4000", "8000"));
    EXPECT_FALSE(VSystem::GetInOutNetworkStats(rates));
    EXPECT_TRUE(rates.empty());

    uint64 received = 0, sent = 0;
    // Reads the same fake table directly, without a sample, to check the parsing apart from the
    // rates.
    ASSERT_TRUE(platform::ReadTrafficTotals(received, sent));
    EXPECT_EQ(received, 4000u) << "the loopback interface does not count";
    EXPECT_EQ(sent, 8000u);
}

TEST_F(VSystemInventoryFake, ProcessLoadIsAShareOfTheWholeMachine)
{
    // 300 ticks of processor time (3 s at 100 ticks a second) in the 6 s
    // since the process started.
    const std::string pad = " 0 0 0 0 0 0 0 0 0 0";
    // The name holds spaces and brackets, so the fields can only be counted from the last closing
    // bracket. After it come 200 user and 100 system ticks and, further on, the start time of 1000
    // ticks, which is 10 s after boot. With an uptime of 16 s the process is 6 s old.
    Write("/proc/self/stat",
          "4242 (a (strange) name) S 1 1 1 0 -1 0 0 0 0 0 200 100 0 0 20 0 1 0 1000 0 0" + pad + "\n");
    Write("/proc/uptime", "16.00 100.00\n");
    // Dividing by the count that VSystem itself reports keeps the expected values right on a
    // machine with any number of processors.
    const double processors = VSystem::GetNumberOfLogicalProcessors();
    EXPECT_DOUBLE_EQ(VSystem::GetApplicationProcessorsPercentageUse(), 0.5 / processors);
    // Since the previous call: 1 s of processor time in 4 s.
    Write("/proc/self/stat",
          "4242 (a (strange) name) S 1 1 1 0 -1 0 0 0 0 0 250 150 0 0 20 0 1 0 1000 0 0" + pad + "\n");
    Write("/proc/uptime", "20.00 100.00\n");
    // The ticks went from 300 to 400 and the uptime from 16 to 20 s, so this call measures from
    // the one before and not from the process's start.
    EXPECT_DOUBLE_EQ(VSystem::GetApplicationProcessorsPercentageUse(), 0.25 / processors);
    // Unreadable: -1.
    Write("/proc/self/stat", "garbage\n");
    EXPECT_EQ(VSystem::GetApplicationProcessorsPercentageUse(), -1);
}

TEST_F(VSystemInventoryFake, EnabledCoresAndIdentityTexts)
{
    // A list of ranges and single numbers: processors 0, 1, 2 and 5. Their core IDs are 0, 0, 2
    // and 5, so three different cores are enabled.
    Write("/sys/devices/system/cpu/online", "0-2,5\n");
    for (const char* cpu : {"0", "1", "2", "5"}) {
        const std::string base = std::string("/sys/devices/system/cpu/cpu") + cpu + "/topology/";
        Write(base + "physical_package_id", "0\n");
        // Two hyperthreads per core: 0 and 1 share core 0.
        Write(base + "core_id", std::string(cpu) == "1" ? "0\n" : std::string(cpu) + "\n");
    }
    EXPECT_EQ(VSystem::GetEnabledCoresNumber(), 3u);
    // The topology files of the other processors stay in place, but a processor that isn't online
    // no longer counts.
    Write("/sys/devices/system/cpu/online", "0\n");
    EXPECT_EQ(VSystem::GetEnabledCoresNumber(), 1u);

    Write("/sys/class/dmi/id/product_name", "ThinkPad X1 Carbon Gen 9\n");
    VString model("unchanged");
    VSystem::GetComputerManufacturer(model);
    // The text is the content of product_name without its line end.
    EXPECT_EQ(to_string(model), "ThinkPad X1 Carbon Gen 9");
}

// With an empty root each call has its own way to say so: the arrays stay empty, the load is set
// to 0, the rates are cleared, the text is left as it was, and the number of cores falls back to
// 1.
TEST_F(VSystemInventoryFake, NothingToReadLeavesEverythingOut)
{
    Array volumes, adapters;
    VSystem::GetDiskPartitionsInfos(*volumes);
    VSystem::GetNetworkAdaptersInformations(*adapters);
    EXPECT_EQ(volumes.Text(), "[]");
    EXPECT_EQ(adapters.Text(), "[]");
    double load = 3;
    EXPECT_FALSE(VSystem::GetProcessorsPercentageUse(load));
    EXPECT_EQ(load, 0);
    std::vector<double> rates = {1};
    EXPECT_FALSE(VSystem::GetInOutNetworkStats(rates));
    EXPECT_TRUE(rates.empty());
    VString model("unchanged");
    VSystem::GetComputerManufacturer(model);
    EXPECT_EQ(to_string(model), "unchanged");
    EXPECT_EQ(VSystem::GetEnabledCoresNumber(), 1u);
}

// Uses no fake root, so the values depend on the machine the test runs on.
TEST(VSystemInventoryReal, TheMachinesOwnInventory)
{
    Array volumes;
    VSystem::GetDiskPartitionsInfos(*volumes);
    ASSERT_GT((*volumes).GetCount(), 0u) << "at least the root";
    for (size_t i = 0; i < (*volumes).GetCount(); ++i) {
        const VJSONValue volume = (*volumes).GetAt(i);
        EXPECT_TRUE(volume.GetProperty("mountPoint").IsString());
        EXPECT_GT(volume.GetProperty("capacity").GetNumber(), 0);
        EXPECT_LE(volume.GetProperty("available").GetNumber(), volume.GetProperty("capacity").GetNumber());
        // Without a label the volume table names it: never an empty name.
        VString name, mountPoint;
        volume.GetProperty("name").GetString(name);
        volume.GetProperty("mountPoint").GetString(mountPoint);
        EXPECT_FALSE(name.IsEmpty()) << to_string(mountPoint);
    }
    Array adapters;
    VSystem::GetNetworkAdaptersInformations(*adapters);
    for (size_t i = 0; i < (*adapters).GetCount(); ++i)
        EXPECT_TRUE((*adapters).GetAt(i).GetProperty("ipAddresses").IsArray());
    EXPECT_GE(VSystem::GetEnabledCoresNumber(), 1u);
    const double own = VSystem::GetApplicationProcessorsPercentageUse();
    EXPECT_GE(own, 0);
    // A process that kept all processors busy would reach 1, since the load is a share of the
    // whole machine and not of one processor.
    EXPECT_LE(own, 1.0);
}

}  // namespace
}  // namespace vemo
