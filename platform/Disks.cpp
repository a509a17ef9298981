/*
 * Reads the mount table, describes the block devices under mount sources from sysfs, and asks
 * libblkid for labels and partition identifiers. A source passes through KernelDeviceName first;
 * the name it gives picks the folder under /sys/class/block that DescribeBlockDevice reads, and
 * the members of a set are described by the same function. Volume sizes take another path,
 * straight from statvfs or fstatvfs.
 */
#include "platform/Disks.h"

#include <blkid/blkid.h>
#include <errno.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "platform/FileQueries.h"
#include "platform/SystemFiles.h"

namespace vemo::platform {

namespace {

// Mount-table fields escape space, tab, line feed and backslash as "\ooo".
std::string Unescape(const std::string& field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits(field.data() + i + 1, 3);
            unsigned value = 0;
            const auto result = std::from_chars(digits.data(), digits.data() + 3, value, 8);
            // All three digits must be octal and the value must fit a byte: "\040" gives 32, a
            // space, while "\400" would be 256 and is copied as it stands. Adding 3 to i, with the
            // loop's own step, passes the whole escape.
            if (result.ec == std::errc() && result.ptr == digits.data() + 3 && value < 256) {
                text += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trimmed(std::string text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// One tag of a device as libblkid knows it (its cache, else a probe when the
// device may be read). Only on the real machine: a fake tree has no devices.
std::string DeviceTag(const std::string& devicePath, const char* tag)
{
    if (!ReadsRealSystemFiles() || devicePath.compare(0, 5, "/dev/") != 0)
        return {};
    blkid_cache cache = nullptr;
    if (blkid_get_cache(&cache, nullptr) != 0)
        return {};
    std::string value;
    // libblkid allocates the text it returns and leaves it to the caller, so it is copied and then
    // freed.
    if (char* found = blkid_get_tag_value(cache, tag, devicePath.c_str())) {
        value = found;
        std::free(found);
    }
    blkid_put_cache(cache);
    return value;
}

// The kernel's name of the block device a source names: links such as
// /dev/mapper/root or /dev/disk/by-uuid/... resolved.
std::string KernelDeviceName(const std::string& source)
{
    // Sources such as "tmpfs" or "server:/export" do not start with a slash and have no block
    // device.
    if (source.empty() || source.front() != '/')
        return {};
    std::string resolved = RealPath(SystemFilePath(source));
    // A path that cannot be resolved still gives its own last part: "/dev/sda1" gives "sda1".
    if (resolved.empty())
        resolved = source;
    return BaseName(resolved);
}

// How the disk under a sysfs device path is attached, read from the buses
// the path goes through (the nearest one counts). Disks on ATA and USB are
// SCSI devices too: the SCSI host counts only when no other bus is named.
std::string Protocol(const std::string& devicePath)
{
    std::vector<std::string> parts;
    std::istringstream steps(devicePath);
    for (std::string step; std::getline(steps, step, '/');)
        parts.push_back(step);
    bool scsiHost = false;
    // Walked from the device's end, so the nearest bus is met first. In
    // ".../usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb" the part "host6" only sets
    // scsiHost, and "usb1" further up then answers "usb".
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        const std::string& part = *it;
        const auto startsWith = [&](std::string_view prefix) { return part.compare(0, prefix.size(), prefix) == 0; };
        if (startsWith("nvme"))
            return "nvme";
        if (startsWith("usb"))
            return "usb";
        if (startsWith("mmc"))
            return "sd";
        if (startsWith("virtio"))
            return "virtio";
        if (startsWith("ata"))
            return "sata";
        // The digit is required so that other parts that merely begin with "host" do not count.
        // The walk goes on, since an ATA or USB part may still follow.
        if (startsWith("host") && part.size() > 4 && part[4] >= '0' && part[4] <= '9')
            scsiHost = true;
        if (part == "virtual")
            return "virtual";
    }
    return scsiHost ? "scsi" : std::string();
}

bool DescribeBlockDevice(const std::string& name, BlockDevice& device)
{
    const std::string folder = "/sys/class/block/" + name;
    std::string sectors;
    // A slash is refused so that the name stays one entry of /sys/class/block. A size file that
    // can be read is what shows that the device exists.
    if (name.empty() || name.find('/') != std::string::npos || !ReadSystemFileLine(folder + "/size", sectors))
        return false;
    device.name = name;
    std::uint64_t count = 0;
    // Text that is no number leaves count at 0. A size of 2048 sectors gives 1048576 bytes.
    std::from_chars(sectors.data(), sectors.data() + sectors.size(), count);
    device.sizeBytes = count * 512;  // the kernel counts 512-byte sectors whatever the disk's own
    // The entries of /sys/class/block are links; only the resolved path under /sys/devices goes
    // through the buses that Protocol looks for.
    const std::string real = RealPath(SystemFilePath(folder));
    device.protocol = Protocol(real);
    // A partition's disk is the folder above it.
    std::string disk = name;
    std::string ignored;
    // Only a partition has a file of this name. For ".../block/sda/sda1" the path is cut at its
    // last slash and gives "sda", the folder that has the model.
    if (ReadSystemFileLine(folder + "/partition", ignored) && !real.empty())
        disk = BaseName(real.substr(0, real.rfind('/')));
    std::string model;
    if (ReadSystemFileLine("/sys/class/block/" + disk + "/device/model", model))
        device.model = Trimmed(model);
    device.uuid = DeviceTag("/dev/" + name, "PARTUUID");
    return true;
}

}  // namespace

bool ReadMountTable(std::vector<MountEntry>& mounts)
{
    std::string table;
    if (!ReadSystemFile("/proc/self/mountinfo", table))
        return false;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        // id parent major:minor root mountpoint options [optional...] - type source superoptions
        std::istringstream fields(line);
        std::vector<std::string> values;
        for (std::string field; fields >> field;)
            values.push_back(field);
        // The number of optional fields varies, so the type and source are found from the "-"
        // after them. In "36 35 98:0 / /mnt rw - ext4 /dev/sda1 rw" it is at index 6, with 4
        // values from there to the end; 3 are enough for type and source. Lines with less are
        // skipped.
        const auto separator = std::find(values.begin(), values.end(), "-");
        if (values.size() < 5 || separator == values.end() || values.end() - separator < 3)
            continue;
        MountEntry entry;
        // Unescaped only after the split, since a space inside a mount point would otherwise break
        // it into two fields.
        entry.mountPoint = Unescape(values[4]);
        entry.fileSystem = Unescape(*(separator + 1));
        entry.source = Unescape(*(separator + 2));
        mounts.push_back(std::move(entry));
    }
    return true;
}

namespace {

void FillSpace(const struct statvfs& info, VolumeSpace& space)
{
    // Block counts are in units of the fragment size.
    space.blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    space.totalBlocks = info.f_blocks;
    space.freeBlocks = info.f_bfree;
    space.availableBlocks = info.f_bavail;
}

}  // namespace

bool ReadVolumeSpace(const std::string& mountPoint, VolumeSpace& space)
{
    return ReadVolumeSpaceAt(mountPoint.c_str(), space) == 0;
}

int ReadVolumeSpaceAt(const char* path, VolumeSpace& space)
{
    struct statvfs info {};
    if (path == nullptr)
        return EINVAL;
    if (::statvfs(path, &info) != 0)
        return errno;
    // Reached only on success, so a failed call leaves space as the caller passed it.
    FillSpace(info, space);
    return 0;
}

int ReadVolumeSpaceOf(int fd, VolumeSpace& space)
{
    struct statvfs info {};
    if (::fstatvfs(fd, &info) != 0)
        return errno;
    FillSpace(info, space);
    return 0;
}

bool IsNetworkFileSystem(std::string_view fileSystem)
{
    static constexpr std::array<std::string_view, 14> kNetworkTypes = {
        "nfs",  "nfs4",      "cifs", "smb3",       "smbfs",          "ncpfs", "afs",
        "ceph", "glusterfs", "9p",   "fuse.sshfs", "fuse.glusterfs", "davfs", "fuse.davfs2",
    };
    // The whole name must match, in lower case: "fuse.sshfs" counts, but "fuse" alone does not.
    return std::find(kNetworkTypes.begin(), kNetworkTypes.end(), fileSystem) != kNetworkTypes.end();
}

bool DescribeVolumeDevice(const std::string& source, VolumeDevice& device)
{
    const std::string name = KernelDeviceName(source);
    if (!DescribeBlockDevice(name, device.media))
        return false;
    device.members.clear();
    std::vector<std::string> slaves;
    // Device-mapper and RAID devices list what they are built from in "slaves"; for a plain disk
    // the folder is empty or absent.
    if (ListSystemFolder("/sys/class/block/" + name + "/slaves", slaves) && !slaves.empty()) {
        device.isSet = true;
        // Folder entries come in no fixed order, so they are sorted to give the members a stable
        // one.
        std::sort(slaves.begin(), slaves.end());
        for (const std::string& slave : slaves) {
            BlockDevice member;
            // A member that cannot be described is left out, while the device still counts as a
            // set.
            if (DescribeBlockDevice(slave, member))
                device.members.push_back(std::move(member));
        }
    }
    return true;
}

std::string VolumeLabel(const std::string& source)
{
    const std::string name = KernelDeviceName(source);
    // The label is looked up by the kernel's name, so different links to one device lead to the
    // same label.
    return name.empty() ? std::string() : DeviceTag("/dev/" + name, "LABEL");
}

bool ListMountedVolumes(std::vector<MountedVolume>& volumes)
{
    std::vector<MountEntry> mounts;
    if (!ReadMountTable(mounts))
        return false;
    volumes.reserve(volumes.size() + mounts.size());
    // Each mount gets an entry, also one without a block device, whose label is then empty.
    for (const MountEntry& mount : mounts)
        volumes.push_back({mount.mountPoint, VolumeLabel(mount.source)});
    return true;
}

}  // namespace vemo::platform
