// The stand-ins that read /proc and /sys, on fake trees.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Disks.h"
#include "platform/NetworkInterfaces.h"
#include "platform/Processes.h"
#include "platform/SystemInfo.h"
#include "tests/support/FakeSystemRoot.h"

namespace vemo::platform {
namespace {

// Tests build a tree with Write and Link, then call the platform functions with the usual absolute
// paths. Real gives the place of such a path inside the fake tree.
class SystemTrees : public test::FakeSystemRoot {
protected:
    // A link of the fake tree, such as /sys/class/block/sda1 -> its device.
    void Link(const std::string& absolutePath, const std::string& target)
    {
        // The parent folders must exist before the link can be made. Both ends go through Real, so
        // following the link stays inside the fake tree.
        std::filesystem::create_directories(std::filesystem::path(Real(absolutePath)).parent_path());
        std::filesystem::create_directory_symlink(Real(target), Real(absolutePath));
    }
};

TEST_F(SystemTrees, MountTableWithEscapedNames)
{
    // The number of fields before the lone "-" varies: one in the first line, two in the second,
    // none in the third. The file system and source therefore have to be found from the separator,
    // not from a fixed column. The escapes are octal: \040 is a blank and \011 a tab.
    Write("/proc/self/mountinfo",
          "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
          "30 22 0:26 / /mnt/my\\040disk rw shared:5 master:1 - nfs4 server:/export\\011x rw\n"
          "31 22 0:27 / /run rw - tmpfs tmpfs rw\n"
          "broken line\n");
    std::vector<MountEntry> mounts;
    ASSERT_TRUE(ReadMountTable(mounts));
    // Four lines give three entries: the broken one is skipped and does not fail the whole read.
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].fileSystem, "ext4");
    EXPECT_EQ(mounts[0].source, "/dev/sda1");
    EXPECT_EQ(mounts[1].mountPoint, "/mnt/my disk");
    EXPECT_EQ(mounts[1].source, "server:/export\tx");
    EXPECT_TRUE(IsNetworkFileSystem(mounts[1].fileSystem));
    EXPECT_FALSE(IsNetworkFileSystem(mounts[2].fileSystem));
}

TEST_F(SystemTrees, APartitionOnASataDisk)
{
    const std::string disk = "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    Write(disk + "/device/model", "Samsung SSD 860  \n");
    Write(disk + "/size", "1000000\n");
    Write(disk + "/sda1/size", "2048\n");
    Write(disk + "/sda1/partition", "1\n");
    Link("/sys/class/block/sda", disk);
    Link("/sys/class/block/sda1", disk + "/sda1");
    VolumeDevice device;
    ASSERT_TRUE(DescribeVolumeDevice("/dev/sda1", device));
    EXPECT_FALSE(device.isSet);
    EXPECT_EQ(device.media.name, "sda1");
    // Nothing written to the tree names the bus, so "sata" has to come from the ata1 folder in the
    // path that the link leads to.
    EXPECT_EQ(device.media.protocol, "sata");
    // The partition has no model file of its own. The text comes from the disk above it, without
    // the blanks at its end.
    EXPECT_EQ(device.media.model, "Samsung SSD 860");
    // The size file counts units of 512 bytes, so 2048 gives 1048576 bytes. It is the partition's
    // own size, not the 1000000 units of the disk.
    EXPECT_EQ(device.media.sizeBytes, 2048u * 512u);
    EXPECT_EQ(device.media.uuid, "") << "no device to probe in a fake tree";
    EXPECT_EQ(VolumeLabel("/dev/sda1"), "");
    // A source that is no device path and a device without an entry under /sys/class/block are
    // both refused.
    EXPECT_FALSE(DescribeVolumeDevice("tmpfs", device));
    EXPECT_FALSE(DescribeVolumeDevice("/dev/missing", device));
}

TEST_F(SystemTrees, ASoftwareRaidSetListsItsMembers)
{
    const std::string nvme = "/sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1";
    const std::string usb = "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
    Write(nvme + "/size", "4000\n");
    Write(nvme + "/device/model", "WD Blue SN570\n");
    Write(usb + "/size", "4000\n");
    Write(usb + "/device/model", " Portable \n");
    Write("/sys/devices/virtual/block/md0/size", "3900\n");
    std::filesystem::create_directories(Real("/sys/devices/virtual/block/md0/slaves"));
    Link("/sys/class/block/nvme0n1", nvme);
    Link("/sys/class/block/sdb", usb);
    Link("/sys/class/block/md0", "/sys/devices/virtual/block/md0");
    // The member sdb is linked first but expected second, so the order of the members must not
    // depend on the order of creation.
    Link("/sys/devices/virtual/block/md0/slaves/sdb", usb);
    Link("/sys/devices/virtual/block/md0/slaves/nvme0n1", nvme);
    VolumeDevice device;
    ASSERT_TRUE(DescribeVolumeDevice("/dev/md0", device));
    EXPECT_TRUE(device.isSet);
    // The set itself lies below /sys/devices/virtual, while each member keeps the protocol of its
    // own path.
    EXPECT_EQ(device.media.protocol, "virtual");
    ASSERT_EQ(device.members.size(), 2u);
    EXPECT_EQ(device.members[0].name, "nvme0n1");
    EXPECT_EQ(device.members[0].protocol, "nvme");
    EXPECT_EQ(device.members[0].model, "WD Blue SN570");
    EXPECT_EQ(device.members[1].protocol, "usb");
    EXPECT_EQ(device.members[1].model, "Portable");
    EXPECT_EQ(device.members[1].sizeBytes, 4000u * 512u);
}

TEST_F(SystemTrees, InterfacesInIndexOrderWithTheirKinds)
{
    // The type number alone does not decide the kind: wlp2s0, eth0 and bond0 all have type 1. A
    // wireless folder or a DEVTYPE line is more exact than the number, and a type without a known
    // name is shown as ARPHRD_ with its number.
    const struct {
        const char* name;
        const char* index;
        const char* type;
        const char* extra;  // a folder or a uevent line
        const char* kind;
    } cases[] = {
        {"wlp2s0", "3", "1", "wireless", "IEEE80211"},   {"lo", "1", "772", nullptr, "Loopback"},
        {"eth0", "2", "1", nullptr, "Ethernet"},         {"bond0", "5", "1", "DEVTYPE=bond", "bond"},
        {"tun0", "4", "65534", nullptr, "ARPHRD_65534"},
    };
    for (const auto& c : cases) {
        const std::string base = std::string("/sys/class/net/") + c.name;
        Write(base + "/ifindex", std::string(c.index) + "\n");
        Write(base + "/type", std::string(c.type) + "\n");
        // An extra with "=" is a line for the uevent file; any other is the name of a folder.
        if (c.extra != nullptr && std::string(c.extra).find('=') != std::string::npos)
            Write(base + "/uevent", std::string("INTERFACE=") + c.name + "\n" + c.extra + "\n");
        else if (c.extra != nullptr)
            std::filesystem::create_directories(Real(base + "/" + c.extra));
    }
    std::vector<NetworkInterface> interfaces;
    ASSERT_TRUE(ListNetworkInterfaces(interfaces));
    ASSERT_EQ(interfaces.size(), 5u);
    // The rows above are not sorted by index, so this order shows that the list is sorted by
    // ifindex and not by name.
    const char* order[] = {"lo", "eth0", "wlp2s0", "tun0", "bond0"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(interfaces[i].name, order[i]);
    for (const auto& c : cases) {
        for (const NetworkInterface& interface : interfaces) {
            if (interface.name == c.name) {
                EXPECT_EQ(interface.type, c.kind) << c.name;
            }
        }
    }
}

TEST_F(SystemTrees, ProcessorTimesAndBrand)
{
    // The first line sums up all processors and must not become an entry. The last processor line
    // has only four numbers, which is still enough. Its number 3 comes from the name "cpu3", as
    // processors may be missing in between.
    Write("/proc/stat",
          "cpu  10 20 30 40 50 60 70 80 0 0\n"
          "cpu0 1 2 3 4 5 6 7 8 0 0\n"
          "cpu3 10 0 0 100\n"
          "ctxt 5\n");
    std::vector<ProcessorTimes> times;
    ASSERT_TRUE(ReadProcessorTimes(times));
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0].processor, 0u);
    EXPECT_EQ(times[0].user, 1u);
    EXPECT_EQ(times[0].nice, 2u);
    // The sums here are 3 + 6 + 7 = 16 for system and 4 + 5 = 9 for idle.
    EXPECT_EQ(times[0].system, 3u + 6u + 7u) << "interrupts count as kernel time";
    EXPECT_EQ(times[0].idle, 4u + 5u) << "waiting for input or output counts as idle";
    EXPECT_EQ(times[1].processor, 3u);
    EXPECT_EQ(times[1].idle, 100u);

    // Without a cpuinfo file the brand is empty, and that answer must not be kept: the same call
    // has to find the file written next.
    EXPECT_EQ(ProcessorBrand(), "");
    Write("/proc/cpuinfo",
          "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R)  CPU @ 2.20GHz\n");
    EXPECT_EQ(ProcessorBrand(), "Intel(R) Xeon(R)  CPU @ 2.20GHz");

    // PRETTY_NAME is used although NAME comes first, and its quotes are removed.
    Write("/etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    EXPECT_EQ(DistributionName(), "Debian GNU/Linux 12 (bookworm)");
}

TEST_F(SystemTrees, OwnMemoryUse)
{
    // The file counts pages, first the whole address space and then the resident part, so both are
    // multiplied by the page size.
    Write("/proc/self/statm", "1000 250 10 1 0 100 0\n");
    std::uint64_t resident = 0, virtualSize = 0;
    ASSERT_TRUE(ReadOwnMemoryUse(resident, virtualSize));
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(virtualSize, 1000u * page);
    EXPECT_EQ(resident, 250u * page);
}

TEST_F(SystemTrees, ProcessExecutableAndName)
{
    Write("/proc/77/comm", "tool\n");
    // The target is left outside the fake tree on purpose: the function returns the text of the
    // link, so "/usr/bin/tool" need not exist.
    std::filesystem::create_symlink("/usr/bin/tool", Real("/proc/77/exe"));
    std::string name, path;
    EXPECT_TRUE(ReadProcessName(77, name));
    EXPECT_EQ(name, "tool");
    EXPECT_TRUE(ReadProcessExecutable(77, path));
    EXPECT_EQ(path, "/usr/bin/tool");
    EXPECT_FALSE(ReadProcessExecutable(78, path));
    EXPECT_FALSE(ReadProcessName(78, name));
}

}  // namespace
}  // namespace vemo::platform
