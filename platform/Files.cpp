#include "platform/Files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vemo::platform {

int OpenFile(const char* path, const OpenFileRequest& request, int& fd)
{
    fd = -1;
    if (path == nullptr)
        return EINVAL;
    int flags = O_CLOEXEC | (request.write ? O_RDWR : O_RDONLY);
    if (!request.followLinks)
        flags |= O_NOFOLLOW;
    if (request.create)
        flags |= O_CREAT;
    if (request.truncate)
        flags |= O_TRUNC;
    const int opened = ::open(path, flags, request.create ? 0644 : 0);
    if (opened < 0)
        return errno;
    if (request.lock != 0) {
        int locked;
        do {
            locked = ::flock(opened, (request.lock == 1 ? LOCK_EX : LOCK_SH) | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            // A lock held elsewhere counts as a refused permission.
            const int error = errno == EWOULDBLOCK ? EACCES : errno;
            ::close(opened);
            return error;
        }
    }
    if (request.readAhead)
        ::posix_fadvise(opened, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (request.noCache)
        ::posix_fadvise(opened, 0, 0, POSIX_FADV_DONTNEED);
    fd = opened;
    return 0;
}

void CloseFile(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

int ReadFileAt(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t& done)
{
    done = 0;
    ssize_t got;
    do {
        got = ::pread(fd, buffer, count, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return errno;
    done = static_cast<std::size_t>(got);
    return 0;
}

int WriteFileAt(int fd, const void* data, std::size_t count, std::int64_t offset, std::size_t& done)
{
    done = 0;
    ssize_t put;
    do {
        put = ::pwrite(fd, data, count, static_cast<off_t>(offset));
    } while (put < 0 && errno == EINTR);
    if (put < 0)
        return errno;
    done = static_cast<std::size_t>(put);
    return put == 0 && count > 0 ? EINVAL : 0;  // nothing written: the call cannot go on
}

int FileSizeOf(int fd, std::int64_t& size)
{
    struct stat status {};
    size = 0;
    if (::fstat(fd, &status) != 0)
        return errno;
    size = status.st_size;
    return 0;
}

int SetFileSize(int fd, std::int64_t size)
{
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int SyncFile(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

int CreateEmptyFile(const char* path, bool replace, std::uint32_t mode)
{
    if (path == nullptr)
        return EINVAL;
    if (replace)
        ::unlink(path);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

int ReadItemStatus(const char* path, bool followLinks, ItemStatus& status)
{
    status = ItemStatus();
    if (path == nullptr)
        return EINVAL;
    struct stat info {};
    if ((followLinks ? ::stat(path, &info) : ::lstat(path, &info)) != 0)
        return errno;
    status.regularFile = S_ISREG(info.st_mode);
    status.folder = S_ISDIR(info.st_mode);
    status.symbolicLink = S_ISLNK(info.st_mode);
    status.size = info.st_size;
    status.permissions = info.st_mode & 07777;
    status.owner = info.st_uid;
    status.group = info.st_gid;
    return 0;
}

int RemoveFile(const char* path)
{
    if (path == nullptr)
        return EINVAL;
    return ::unlink(path) == 0 ? 0 : errno;
}

int RenameNoReplace(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr)
        return EINVAL;
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // No exclusive rename here: a link refuses an existing target too. A
    // folder cannot be linked; it keeps the refusal.
    if (::link(from, to) != 0)
        return errno == EPERM ? EINVAL : errno;
    if (::unlink(from) != 0) {
        const int error = errno;
        ::unlink(to);
        return error;
    }
    return 0;
}

}  // namespace vemo::platform
