#pragma once
// The mounted volumes and the disks under them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vemo::platform {

// One line of the mount table of this process.
struct MountEntry {
    std::string source;  // "/dev/sda1", "server:/export", "tmpfs", ...
    std::string mountPoint;
    std::string fileSystem;  // "ext4", "nfs4", ...
};
// The mounts in the order of the table; false when it cannot be read.
bool ReadMountTable(std::vector<MountEntry>& mounts);

// Sizes of a mounted file system, in blocks of blockSize bytes; freeBlocks
// counts the blocks reserved for the administrator too.
struct VolumeSpace {
    std::uint64_t blockSize = 0;
    std::uint64_t totalBlocks = 0;
    std::uint64_t freeBlocks = 0;
    std::uint64_t availableBlocks = 0;  // those an unprivileged user may take
};
// False when the file system cannot be asked.
bool ReadVolumeSpace(const std::string& mountPoint, VolumeSpace& space);
// The same for the file system that holds a path or an open descriptor; 0 or
// the errno value.
int ReadVolumeSpaceAt(const char* path, VolumeSpace& space);
int ReadVolumeSpaceOf(int fd, VolumeSpace& space);

// Whether a file-system type reaches its data over the network.
bool IsNetworkFileSystem(std::string_view fileSystem);

// A block device: a disk, a partition of one, or a set made of others.
struct BlockDevice {
    std::string name;      // the kernel's name ("sda1", "md0", "dm-0")
    std::string protocol;  // how the disk is attached, lower case: "sata", "nvme", "usb", ...; may be empty
    std::string model;     // the model of the disk that holds the device; may be empty
    std::uint64_t sizeBytes = 0;
    std::string uuid;  // the partition's identifier; may be empty
};
// The device under a volume: the device itself and, for a set (software RAID,
// device mapper), its members.
struct VolumeDevice {
    BlockDevice media;
    std::vector<BlockDevice> members;
    bool isSet = false;
};
// Describes the block device a mount source names; false when the source is
// no block device.
bool DescribeVolumeDevice(const std::string& source, VolumeDevice& device);

// The label of the file system on a block device; empty when it has none or
// the device cannot be read.
std::string VolumeLabel(const std::string& source);

// A mounted file system as the volume table names it: its mount point and the
// label of the device under it (empty when it has none).
struct MountedVolume {
    std::string mountPoint;
    std::string label;
};
// The mounts in the order of the mount table (ReadMountTable), with their
// labels; false when the table cannot be read.
bool ListMountedVolumes(std::vector<MountedVolume>& volumes);

}  // namespace vemo::platform
