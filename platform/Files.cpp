/*
 * Opens, reads, writes, copies, moves and re-attributes files through thin wrappers over Linux
 * system calls, resetting output parameters up front so that a failure leaves no stale data. A
 * descriptor from OpenFile goes to the positioned reads and writes and ends in CloseFile, while
 * the path-based functions close what they open. A replacing copy or link is first built under a
 * name from BesideName, then renamed over the target. Moving tries a rename and copies only across
 * file systems. The atomic counter in BesideName is the one piece of state shared between calls.
 */
#include "platform/Files.h"
#include "platform/WriteAll.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace vemo::platform {

int OpenFile(const char* path, const OpenFileRequest& request, int& fd)
{
    // Set before any check, so a failed open leaves -1, which CloseFile ignores.
    fd = -1;
    if (path == nullptr)
        return EINVAL;
    if (request.resourceFork)
        return ENOTSUP;
    int flags = O_CLOEXEC | (request.write ? O_RDWR : O_RDONLY);
    if (!request.followLinks)
        flags |= O_NOFOLLOW;
    if (request.create)
        flags |= O_CREAT;
    if (request.truncate)
        flags |= O_TRUNC;
    // The mode matters only with O_CREAT, and the process's umask is taken from it.
    const int opened = ::open(path, flags, request.create ? 0644 : 0);
    if (opened < 0)
        return errno;
    if (request.lock != 0) {
        int locked;
        do {
            // LOCK_NB turns a conflict into EWOULDBLOCK instead of a wait. Any nonzero request
            // other than 1 takes the shared lock. The lock belongs to this open file, so closing
            // the descriptor gives it up.
            locked = ::flock(opened, (request.lock == 1 ? LOCK_EX : LOCK_SH) | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            // A lock held elsewhere counts as a refused permission.
            const int error = errno == EWOULDBLOCK ? EACCES : errno;
            ::close(opened);
            return error;
        }
    }
    // Both hints are advice, so their results are ignored; a length of 0 means up to the end of
    // the file.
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

// pread leaves the descriptor's own position alone, so callers need not seek. A short read is a
// success: 50 bytes asked at offset 90 of a 100-byte file give done = 10, and at offset 100 done =
// 0.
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

// A short write also returns 0, so a caller that needs all its bytes written must compare done
// with count and go on from offset + done.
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

// Growing a file adds bytes that read as zero; shrinking it discards the tail.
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
    // The result is ignored because a missing item is fine, and one that could not be removed
    // makes the exclusive open below fail.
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
    // With followLinks the target is described, so symbolicLink stays false; without it, the size
    // of a link is the length of its text.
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
    // These two values mean that the flag or the call is not supported; others, such as EEXIST,
    // are final answers.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // No exclusive rename here: a link refuses an existing target too. A
    // folder cannot be linked; it keeps the refusal.
    if (::link(from, to) != 0)
        return errno == EPERM ? EINVAL : errno;
    // Both names now lead to the same file. If the old one cannot be removed, the new one is taken
    // back so that the failed rename does not leave two.
    if (::unlink(from) != 0) {
        const int error = errno;
        ::unlink(to);
        return error;
    }
    return 0;
}

int RenameReplacing(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr)
        return EINVAL;
    return ::rename(from, to) == 0 ? 0 : errno;
}

namespace {

// A name beside `path` that nothing else uses.
std::string BesideName(const std::string& path)
{
    // The process id separates processes and the atomic counter separates threads: "/a/b.txt" in
    // process 12 first gives "/a/.b.txt.vemo-12-0". Staying in the same folder lets the later
    // rename work without crossing file systems.
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".vemo-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

int CopyBytes(int from, int to)
{
    // copy_file_range lets the file system share or copy in the kernel; a
    // plain read and write loop serves where it cannot.
    bool kernel = true;
    std::vector<char> buffer;
    for (;;) {
        if (kernel) {
            // Null offsets make the kernel use and advance the descriptors' own positions, so the
            // plain loop can take over midway without losing or repeating bytes.
            const ssize_t moved = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (moved > 0)
                continue;
            if (moved == 0)
                return 0;
            if (errno == EINTR)
                continue;
            // Only errors that mean the kernel cannot copy between these two files lead to the
            // plain loop; a full disk, for example, is returned.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return errno;
            kernel = false;
            buffer.resize(1 << 20);
        }
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int error = WriteAll(to, buffer.data(), static_cast<size_t>(got)); error != 0)
            return error;
    }
}

// Copies into a new item at `to`, which must not exist.
int CopyToNew(const char* from, const char* to)
{
    struct stat status {};
    // lstat, so that a link is copied as a link rather than as the file it leads to.
    if (::lstat(from, &status) != 0)
        return errno;
    if (S_ISLNK(status.st_mode)) {
        std::string target(static_cast<size_t>(status.st_size) + 1, '\0');
        const ssize_t length = ::readlink(from, target.data(), target.size());
        if (length < 0)
            return errno;
        // readlink writes no terminator, so the length it returned sets the end of the text.
        target.resize(static_cast<size_t>(length));
        return ::symlink(target.c_str(), to) == 0 ? 0 : errno;
    }
    if (!S_ISREG(status.st_mode))
        return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    const int source = ::open(from, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (source < 0)
        return errno;
    // O_EXCL ensures that this call made the file, which is why the unlink after a failure cannot
    // hit an item that was there before.
    const int destination = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777);
    if (destination < 0) {
        const int error = errno;
        ::close(source);
        return error;
    }
    int error = CopyBytes(source, destination);
    if (error == 0) {
        // The bits the umask took, and the times of the source.
        ::fchmod(destination, status.st_mode & 07777);
        // Access time comes first, then modification time. They are set after the content because
        // writing would change the modification time again.
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        ::futimens(destination, times);
    }
    // Closing can report a delayed write error, so it counts as a failed copy unless an earlier
    // error is already held.
    if (::close(destination) != 0 && error == 0)
        error = errno;
    ::close(source);
    if (error != 0)
        ::unlink(to);
    return error;
}

}  // namespace

int CopyFileItem(const char* from, const char* to, bool replace)
{
    if (from == nullptr || to == nullptr)
        return EINVAL;
    if (!replace)
        return CopyToNew(from, to);
    const std::string beside = BesideName(to);
    const int error = CopyToNew(from, beside.c_str());
    if (error != 0)
        return error;
    // CopyToNew cleans up after its own failures, so only a failed rename leaves the temporary
    // item to be removed here.
    if (::rename(beside.c_str(), to) != 0) {
        const int failed = errno;
        ::unlink(beside.c_str());
        return failed;
    }
    return 0;
}

int MoveFileItem(const char* from, const char* to, bool replace)
{
    if (from == nullptr || to == nullptr)
        return EINVAL;
    const int renamed = replace ? RenameReplacing(from, to) : RenameNoReplace(from, to);
    // Success and errors such as EEXIST end here; only a move between file systems goes on to
    // copy.
    if (renamed != EXDEV)
        return renamed;
    const int copied = CopyFileItem(from, to, replace);
    if (copied != 0)
        return copied;
    // The source goes last, so it still exists if the copy fails.
    return ::unlink(from) == 0 ? 0 : errno;
}

int SetPermissions(const char* path, std::uint32_t mode, bool followLinks)
{
    if (path == nullptr)
        return EINVAL;
    return ::fchmodat(AT_FDCWD, path, static_cast<mode_t>(mode), followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                                             : errno;
}

std::uint32_t EffectiveUser()
{
    return ::geteuid();
}

std::vector<std::uint32_t> EffectiveGroups()
{
    // The system's list may hold the effective group too, so it can appear twice.
    std::vector<std::uint32_t> groups = {::getegid()};
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> more(static_cast<size_t>(count));
        // If this second call fails, got is -1, the loop does not run and only the effective group
        // is returned.
        const int got = ::getgroups(count, more.data());
        for (int i = 0; i < got; ++i)
            groups.push_back(more[static_cast<size_t>(i)]);
    }
    return groups;
}

int ReadFileTimes(const char* path, bool followLinks, FileTimes& times)
{
    times = FileTimes();
    if (path == nullptr)
        return EINVAL;
    struct statx info {};
    const unsigned mask = STATX_MTIME | STATX_ATIME | STATX_BTIME;
    if (::statx(AT_FDCWD, path, followLinks ? 0 : AT_SYMLINK_NOFOLLOW, mask, &info) != 0)
        return errno;
    times.modified = {info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec};
    times.accessed = {info.stx_atime.tv_sec, info.stx_atime.tv_nsec};
    // The kernel leaves this bit out when it has no birth time; created then stays zero.
    times.hasCreated = (info.stx_mask & STATX_BTIME) != 0;
    if (times.hasCreated)
        times.created = {info.stx_btime.tv_sec, info.stx_btime.tv_nsec};
    return 0;
}

int SetFileTimes(const char* path, const FileTime* modified, const FileTime* accessed)
{
    if (path == nullptr)
        return EINVAL;
    // Slot 0 is the access time and slot 1 the modification time, the reverse of the parameter
    // order. UTIME_OMIT keeps a time as it is, and its seconds are then ignored.
    struct timespec values[2];
    values[0].tv_sec = accessed != nullptr ? accessed->seconds : 0;
    values[0].tv_nsec = accessed != nullptr ? static_cast<long>(accessed->nanoseconds) : UTIME_OMIT;
    values[1].tv_sec = modified != nullptr ? modified->seconds : 0;
    values[1].tv_nsec = modified != nullptr ? static_cast<long>(modified->nanoseconds) : UTIME_OMIT;
    return ::utimensat(AT_FDCWD, path, values, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int ReplaceWithSymbolicLink(const char* target, const char* path)
{
    if (target == nullptr || path == nullptr)
        return EINVAL;
    // symlink refuses an existing name, so the link is made elsewhere first.
    const std::string beside = BesideName(path);
    if (::symlink(target, beside.c_str()) != 0)
        return errno;
    if (::rename(beside.c_str(), path) != 0) {
        const int error = errno;
        ::unlink(beside.c_str());
        return error;
    }
    return 0;
}

int ReadSymbolicLink(const char* path, std::string& target)
{
    target.clear();
    if (path == nullptr)
        return EINVAL;
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path, text.data(), text.size());
        if (length < 0)
            return errno;
        // readlink cuts long text without an error, so a full buffer may mean missing text. A
        // 256-byte target fills the first buffer, which doubles to 512; the next call returns 256
        // and ends the loop.
        if (static_cast<size_t>(length) < text.size()) {
            text.resize(static_cast<size_t>(length));
            target = std::move(text);
            return 0;
        }
        text.resize(text.size() * 2);
    }
}

int SetExtensionHidden(const char* path, bool hidden)
{
    if (path == nullptr)
        return EINVAL;
    if (hidden)
        return ::lsetxattr(path, kExtensionHiddenAttribute, "1", 1, 0) == 0 ? 0 : errno;
    // ENODATA means the attribute was already absent, which is the state asked for.
    if (::lremovexattr(path, kExtensionHiddenAttribute) == 0 || errno == ENODATA)
        return 0;
    return errno;
}

int ReadExtensionHidden(const char* path, bool& hidden)
{
    hidden = false;
    if (path == nullptr)
        return EINVAL;
    char value[2] = {};
    // Presence decides, not the value: ERANGE means the value is longer than two bytes, so the
    // attribute exists.
    if (::lgetxattr(path, kExtensionHiddenAttribute, value, sizeof value) >= 0 || errno == ERANGE) {
        hidden = true;
        return 0;
    }
    return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
}

namespace {

// A descriptor for the flag requests, or -1 with errno; a link itself is
// refused with EOPNOTSUPP.
int OpenForFlags(const char* path, bool followLinks)
{
    // O_NOFOLLOW alone would report a link as ELOOP; this check gives the EOPNOTSUPP that both
    // callers rely on.
    if (!followLinks) {
        struct stat info {};
        if (::lstat(path, &info) != 0)
            return -1;
        if (S_ISLNK(info.st_mode)) {
            errno = EOPNOTSUPP;
            return -1;
        }
    }
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting.
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
}

bool FlagsUnsupported(int error)
{
    return error == ENOTTY || error == EOPNOTSUPP || error == EINVAL;
}

}  // namespace

int ReadImmutableFlag(const char* path, bool followLinks, bool& immutable)
{
    immutable = false;
    if (path == nullptr)
        return EINVAL;
    const int fd = OpenForFlags(path, followLinks);
    if (fd < 0)
        return errno == EOPNOTSUPP ? 0 : errno;
    int flags = 0;
    const int error = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0)
        return FlagsUnsupported(error) ? 0 : error;
    immutable = (flags & FS_IMMUTABLE_FL) != 0;
    return 0;
}

int SetImmutableFlag(const char* path, bool followLinks, bool immutable)
{
    if (path == nullptr)
        return EINVAL;
    const int fd = OpenForFlags(path, followLinks);
    if (fd < 0)
        return errno;
    int flags = 0;
    int error = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    // The flags are read first so that the others survive the change, and nothing is written when
    // the flag already has the wanted state.
    if (error == 0 && ((flags & FS_IMMUTABLE_FL) != 0) != immutable) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        error = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : errno;
    }
    ::close(fd);
    return FlagsUnsupported(error) ? EOPNOTSUPP : error;
}

}  // namespace vemo::platform
