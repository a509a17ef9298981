#include "platform/VolumeCase.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vemo::platform {

namespace {

// f_type values of volume kinds that compare names without case.
constexpr long kCaseInsensitiveKinds[] = {
    0x4d44,      // MSDOS (FAT)
    0x2011BAB0,  // exFAT
    0x5346544e,  // NTFS (ntfs3)
    0x482b,      // HFS+
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
};

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

}  // namespace

bool FolderIgnoresCase(const char* posixPath)
{
    if (posixPath == nullptr)
        return false;
    struct statfs info;
    if (::statfs(posixPath, &info) != 0)
        return false;
    for (const long kind : kCaseInsensitiveKinds) {
        if (static_cast<long>(info.f_type) == kind)
            return true;
    }
    const int fd = ::open(posixPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool folded = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
    ::close(fd);
    return folded;
}

}  // namespace vemo::platform
