#pragma once
// A folder on another file system than the temporary folder, for what must
// work across file systems (a rename that cannot happen in place, a Trash
// of a mount's own) or when a file system is full: a tmpfs mounted for the
// test when the process may mount one, else a folder in /dev/shm when that
// is another file system. Without either, Path() is empty and Reason() says
// why, for GTEST_SKIP.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vemo::test {

class OtherFileSystem {
public:
    // `size` is the tmpfs's size option ("64m", "32k"); a full file system
    // needs a mount of its own, so `mountOnly` refuses the /dev/shm fallback.
    explicit OtherFileSystem(const std::string& size = "64m", bool mountOnly = false)
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "vemo-mount-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            fReason = "no temporary folder for a mount point";
            return;
        }
        fMountPoint = pattern;
        const std::string options = "size=" + size + ",mode=1777";
        if (::mount("tmpfs", fMountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            fMounted = true;
            fPath = fMountPoint;
            return;
        }
        fReason = "cannot mount a tmpfs (" + std::error_code(errno, std::generic_category()).message() + ")";
        if (mountOnly)
            return;
        struct stat shm {
        }, temp{};
        if (::stat("/dev/shm", &shm) != 0 || ::stat(fMountPoint.c_str(), &temp) != 0 || shm.st_dev == temp.st_dev ||
            ::access("/dev/shm", W_OK) != 0) {
            fReason += "; /dev/shm is not another writable file system";
            return;
        }
        std::string inShm = "/dev/shm/vemo-other-XXXXXX";
        if (::mkdtemp(inShm.data()) == nullptr) {
            fReason += "; no folder in /dev/shm";
            return;
        }
        fPath = inShm;
        fReason.clear();
    }

    ~OtherFileSystem()
    {
        std::error_code ignored;
        if (fMounted) {
            ::umount2(fMountPoint.c_str(), MNT_DETACH);
        } else if (!fPath.empty()) {
            std::filesystem::remove_all(fPath, ignored);
        }
        if (!fMountPoint.empty())
            std::filesystem::remove_all(fMountPoint, ignored);
    }

    OtherFileSystem(const OtherFileSystem&) = delete;
    OtherFileSystem& operator=(const OtherFileSystem&) = delete;

    // The folder, empty when there is none.
    const std::filesystem::path& Path() const { return fPath; }
    // Whether the folder is the top of a tmpfs of the test's own.
    bool Mounted() const { return fMounted; }
    // Why there is no folder.
    const std::string& Reason() const { return fReason; }

private:
    std::filesystem::path fMountPoint;
    std::filesystem::path fPath;
    std::string fReason;
    bool fMounted = false;
};

}  // namespace vemo::test
