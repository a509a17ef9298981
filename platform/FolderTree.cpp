#include "platform/FolderTree.h"
#include "platform/WriteAll.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vemo::platform {

namespace {

std::mutex gFaultLock;
std::function<int(const char*)> gCopyFault;

int CopyFault(const std::string& path)
{
    std::lock_guard<std::mutex> hold(gFaultLock);
    return gCopyFault ? gCopyFault(path.c_str()) : 0;
}

int Errno()
{
    return errno != 0 ? errno : EIO;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fFd(fd) {}
    ~Fd()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fFd; }
    int Release() { return std::exchange(fFd, -1); }

private:
    int fFd;
};

// Copies the extended attributes of one descriptor to another; attributes
// the target's file system refuses (a namespace it lacks) are left out.
int CopyExtendedAttributes(int from, int to)
{
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP ? 0 : Errno();
    if (size == 0)
        return 0;
    std::vector<char> names(static_cast<size_t>(size));
    size = ::flistxattr(from, names.data(), names.size());
    if (size < 0)
        return Errno();
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            continue;  // gone meanwhile
        value.resize(static_cast<size_t>(length) + 1);
        const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
        if (got < 0)
            continue;
        if (::fsetxattr(to, name, value.data(), static_cast<size_t>(got), 0) != 0 && errno != ENOTSUP && errno != EPERM)
            return Errno();
    }
    return 0;
}

int CopyFileContent(int in, int out, int64_t size)
{
    int64_t left = size;
    bool plain = false;
    std::vector<char> buffer;
    while (left > 0) {
        if (!plain) {
            const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
            if (moved > 0) {
                left -= moved;
                continue;
            }
            if (moved == 0)
                break;  // shorter than it was
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                return Errno();
            plain = true;
            buffer.resize(1 << 20);
        }
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Errno();
        }
        if (got == 0)
            break;
        if (const int error = WriteAll(out, buffer.data(), static_cast<size_t>(got)); error != 0)
            return error;
        left -= got;
    }
    return 0;
}

// Files from this size on are read with a sequential read-ahead hint; for
// smaller ones the hint would cost a call and gain nothing.
constexpr int64_t kReadAheadSize = int64_t{1} << 20;
// Files from this size on have their content copied on a helper thread
// while the walk goes on, at most kMaxHelpers at once.
constexpr int64_t kHelperSize = int64_t{16} << 20;
constexpr size_t kMaxHelpers = 3;

// Copies the content, extended attributes, mode and times of an open file
// into the new file `out`.
int CopyOpenFile(int in, int out, const struct stat& status)
{
    if (status.st_size >= kReadAheadSize)
        ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    int error = CopyFileContent(in, out, status.st_size);
    if (error == 0)
        error = CopyExtendedAttributes(in, out);
    if (error == 0 && ::fchmod(out, status.st_mode & 07777) != 0)
        error = Errno();
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (error == 0 && ::futimens(out, times) != 0)
        error = Errno();
    return error;
}

// The helper threads of one tree copy. A helper touches only the two
// descriptors it was given, never a folder, so the walk may go on making
// names and setting folder times meanwhile; the tree is complete only once
// every helper has been joined.
class CopyHelpers {
public:
    CopyHelpers() = default;
    CopyHelpers(const CopyHelpers&) = delete;
    CopyHelpers& operator=(const CopyHelpers&) = delete;
    ~CopyHelpers() { JoinAll(); }

    // Copies on a helper, after waiting for the oldest when all are busy;
    // on the calling thread when no thread can be started. 0, or the first
    // error of a helper that finished meanwhile (or of this copy when it ran
    // here).
    int Copy(Fd& in, Fd& out, const struct stat& status)
    {
        int error = fHelpers.size() >= kMaxHelpers ? JoinOldest() : 0;
        auto helper = std::make_unique<Helper>();
        helper->in = in.Release();
        helper->out = out.Release();
        helper->status = status;
        Helper* running = helper.get();
        try {
            helper->thread =
                std::thread([running] { running->error = CopyOpenFile(running->in, running->out, running->status); });
        } catch (const std::system_error&) {
            helper->error = CopyOpenFile(helper->in, helper->out, helper->status);
            Close(*helper);
            return error != 0 ? error : helper->error;
        }
        fHelpers.push_back(std::move(helper));
        return error;
    }

    // Waits for every helper; the first error.
    int JoinAll()
    {
        int error = 0;
        while (!fHelpers.empty()) {
            const int one = JoinOldest();
            if (error == 0)
                error = one;
        }
        return error;
    }

private:
    struct Helper {
        std::thread thread;
        int in = -1;
        int out = -1;
        struct stat status {};
        int error = 0;
    };

    static void Close(Helper& helper)
    {
        ::close(helper.in);
        ::close(helper.out);
    }

    int JoinOldest()
    {
        std::unique_ptr<Helper> helper = std::move(fHelpers.front());
        fHelpers.pop_front();
        helper->thread.join();
        Close(*helper);
        return helper->error;
    }

    std::deque<std::unique_ptr<Helper>> fHelpers;
};

int CopyRegularFile(int fromFolder, int toFolder, const char* name, const std::string& fromPath, CopyHelpers& helpers)
{
    if (const int fault = CopyFault(fromPath); fault != 0)
        return fault;
    Fd in(::openat(fromFolder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.Get() < 0)
        return Errno();
    // The status of what was opened, not of what the name held before.
    struct stat status;
    if (::fstat(in.Get(), &status) != 0)
        return Errno();
    if (!S_ISREG(status.st_mode))
        return ENOTSUP;
    Fd out(::openat(toFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.Get() < 0)
        return Errno();
    if (status.st_size >= kHelperSize)
        return helpers.Copy(in, out, status);
    return CopyOpenFile(in.Get(), out.Get(), status);
}

int CopyLink(int fromFolder, int toFolder, const char* name, const struct stat& status)
{
    std::vector<char> target(static_cast<size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
    const ssize_t length = ::readlinkat(fromFolder, name, target.data(), target.size() - 1);
    if (length < 0)
        return Errno();
    target[static_cast<size_t>(length)] = '\0';
    if (::symlinkat(target.data(), toFolder, name) != 0)
        return Errno();
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ::utimensat(toFolder, name, times, AT_SYMLINK_NOFOLLOW);  // some file systems keep no link times
    return 0;
}

// One name of a folder and the type the folder gives for it (DT_UNKNOWN
// when the file system does not say).
struct NameEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

// The names in the open folder, "." and ".." left out; the folder's own
// descriptor stays open. 0 or the errno value of the listing.
int ReadNames(int folder, std::vector<NameEntry>& names)
{
    const int listed = ::dup(folder);
    if (listed < 0)
        return Errno();
    DIR* stream = ::fdopendir(listed);
    if (stream == nullptr) {
        const int error = Errno();
        ::close(listed);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(NameEntry{entry->d_name, entry->d_type});
    }
    ::closedir(stream);
    return error;
}

// Copies the contents of the open folder `from` into the open, empty folder
// `to`.
int CopyContents(int from, int to, const std::string& fromPath, CopyHelpers& helpers)
{
    std::vector<NameEntry> names;
    int error = ReadNames(from, names);
    for (const NameEntry& entry : names) {
        if (error != 0)
            break;
        const char* name = entry.name.c_str();
        const std::string path = fromPath + entry.name;
        // A regular file is examined once opened; the rest here.
        if (entry.type == DT_REG) {
            error = CopyRegularFile(from, to, name, path, helpers);
            continue;
        }
        struct stat status;
        if (::fstatat(from, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            error = Errno();
            break;
        }
        if (S_ISREG(status.st_mode)) {
            error = CopyRegularFile(from, to, name, path, helpers);
        } else if (S_ISLNK(status.st_mode)) {
            error = CopyLink(from, to, name, status);
        } else if (S_ISDIR(status.st_mode)) {
            Fd sub(::openat(from, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.Get() < 0) {
                error = Errno();
                break;
            }
            if (::mkdirat(to, name, 0700) != 0) {
                error = Errno();
                break;
            }
            Fd made(::openat(to, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (made.Get() < 0) {
                error = Errno();
                break;
            }
            error = CopyContents(sub.Get(), made.Get(), path + "/", helpers);
            if (error == 0)
                error = CopyExtendedAttributes(sub.Get(), made.Get());
            if (error == 0 && ::fchmod(made.Get(), status.st_mode & 07777) != 0)
                error = Errno();
            const struct timespec times[2] = {status.st_atim, status.st_mtim};
            if (error == 0 && ::futimens(made.Get(), times) != 0)
                error = Errno();
        } else {
            error = ENOTSUP;  // a FIFO, a device or a socket
        }
    }
    return error;
}

bool EndsWithSlash(const std::string& text)
{
    return !text.empty() && text.back() == '/';
}

std::string WithoutSlash(const char* path)
{
    std::string text(path);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Clears the immutable flag of an open item; file systems without flags
// have nothing to clear.
void ClearImmutable(int fd)
{
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
}

// Unlocks the item `name` of the open folder, through a descriptor of the
// item itself (never a link's target): its immutable flag cleared and, for
// a folder the caller owns (or any, for the administrator), the owner's
// read, write and search rights added.
void UnlockEntry(int folder, const char* name, bool isFolder)
{
    Fd item(
        ::openat(folder, name, (isFolder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (item.Get() < 0)
        return;
    ClearImmutable(item.Get());
    struct stat status;
    if (isFolder && ::fstat(item.Get(), &status) == 0 && (status.st_mode & 0700) != 0700 &&
        (::geteuid() == 0 || status.st_uid == ::geteuid()))
        ::fchmod(item.Get(), (status.st_mode & 07777) | 0700);
}

int RemoveContents(int folder, bool forced, bool leaveSpecialFiles)
{
    std::vector<NameEntry> entries;
    int error = ReadNames(folder, entries);
    for (const NameEntry& entry : entries) {
        if (error != 0)
            break;
        const std::string& name = entry.name;
        struct stat status;
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                error = Errno();
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            if (forced)
                UnlockEntry(folder, name.c_str(), true);
            Fd sub(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.Get() < 0) {
                error = Errno();
                break;
            }
            error = RemoveContents(sub.Get(), forced, leaveSpecialFiles);
            if (error == 0 && ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
                error = Errno();
        } else if (leaveSpecialFiles && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
            continue;  // its folder then cannot go
        } else if (::unlinkat(folder, name.c_str(), 0) != 0) {
            error = Errno();
            if (forced && S_ISREG(status.st_mode)) {
                UnlockEntry(folder, name.c_str(), false);
                error = ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : Errno();
            }
        }
    }
    return error;
}

}  // namespace

FolderReader::FolderReader(const char* path, const FolderListing& listing) : fListing(listing)
{
    char real[PATH_MAX];
    if (path == nullptr || ::realpath(path, real) == nullptr)
        return;
    DIR* stream = ::opendir(real);
    if (stream == nullptr)
        return;
    fStream = stream;
    fRealPath = real;
    if (!EndsWithSlash(fRealPath))
        fRealPath += '/';
}

FolderReader::~FolderReader()
{
    if (fStream != nullptr)
        ::closedir(static_cast<DIR*>(fStream));
}

bool FolderReader::Next(FolderEntry& out)
{
    DIR* stream = static_cast<DIR*>(fStream);
    if (stream == nullptr)
        return false;
    for (;;) {
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr)
            return false;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        if (type != DT_UNKNOWN && type != DT_DIR && type != DT_REG && type != DT_LNK)
            continue;
        out = FolderEntry();
        out.name = name;
        out.path = fRealPath + name;
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (::fstatat(::dirfd(stream), name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(status.st_mode)   ? DT_DIR
                   : S_ISREG(status.st_mode) ? DT_REG
                   : S_ISLNK(status.st_mode) ? DT_LNK
                                             : 0;
            if (type == 0)
                continue;
        }
        if (!fListing.invisible && name[0] == '.')
            continue;
        if (type == DT_LNK && fListing.resolveLinks) {
            char real[PATH_MAX];
            struct stat status;
            if (::realpath(out.path.c_str(), real) == nullptr || ::stat(real, &status) != 0)
                continue;  // a dangling link leads nowhere
            if (S_ISDIR(status.st_mode)) {
                // A link to the listed folder or to one that holds it would
                // make a walk go round for ever.
                const std::string target = std::string(real) + (EndsWithSlash(real) ? "" : "/");
                if (fRealPath.compare(0, target.size(), target) == 0)
                    continue;
                type = DT_DIR;
            } else if (S_ISREG(status.st_mode)) {
                type = DT_REG;
            } else {
                continue;
            }
            out.path = real;
            out.resolved = true;
            const char* last = std::strrchr(real, '/');
            if (!fListing.invisible && last != nullptr && last[1] == '.')
                continue;
        }
        out.folder = type == DT_DIR;
        out.regularFile = type == DT_REG;
        out.symbolicLink = type == DT_LNK;
        if (out.folder ? !fListing.folders : !fListing.files)
            continue;
        if (!fListing.confinedTo.empty() && out.path.compare(0, fListing.confinedTo.size(), fListing.confinedTo) != 0)
            continue;
        return true;
    }
}

bool IsFolder(const char* path, bool followLinks)
{
    struct stat status;
    return path != nullptr && *path != '\0' && (followLinks ? ::stat(path, &status) : ::lstat(path, &status)) == 0 &&
           S_ISDIR(status.st_mode);
}

bool IsPackageFolder(const char* path)
{
    if (!IsFolder(path, true))
        return false;
    std::string info(path);
    if (!EndsWithSlash(info))
        info += '/';
    info += "Contents/Info.plist";
    struct stat status;
    return ::stat(info.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

int CheckFolderListable(const char* path)
{
    if (path == nullptr || *path == '\0')
        return ENOENT;
    Fd folder(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.Get() < 0 ? Errno() : 0;
}

int RemoveEmptyFolder(const char* path)
{
    return ::rmdir(path) == 0 ? 0 : Errno();
}

int ReadFolderStatus(const char* path, std::uint32_t& permissions, std::uint32_t& owner, std::uint32_t& group)
{
    struct stat status;
    if (::stat(path, &status) != 0)
        return Errno();
    permissions = status.st_mode & 0777;
    owner = status.st_uid;
    group = status.st_gid;
    return 0;
}

int CopyTree(const char* from, const char* to)
{
    const std::string source = WithoutSlash(from);
    const std::string target = WithoutSlash(to);
    Fd in(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (in.Get() < 0)
        return Errno();
    struct stat status;
    if (::fstat(in.Get(), &status) != 0)
        return Errno();
    if (::mkdir(target.c_str(), 0700) != 0)
        return Errno();
    int error = 0;
    {
        Fd out(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (out.Get() < 0) {
            error = Errno();
        } else {
            CopyHelpers helpers;
            error = CopyContents(in.Get(), out.Get(), source + "/", helpers);
            if (const int joined = helpers.JoinAll(); error == 0)
                error = joined;
            if (error == 0)
                error = CopyExtendedAttributes(in.Get(), out.Get());
            if (error == 0 && ::fchmod(out.Get(), status.st_mode & 07777) != 0)
                error = Errno();
            const struct timespec times[2] = {status.st_atim, status.st_mtim};
            if (error == 0 && ::futimens(out.Get(), times) != 0)
                error = Errno();
        }
    }
    if (error != 0)
        RemoveTree(target.c_str(), true);
    return error;
}

int RemoveTree(const char* path, bool forced, bool leaveSpecialFiles)
{
    const std::string folder = WithoutSlash(path);
    struct stat status;
    if (::lstat(folder.c_str(), &status) != 0)
        return Errno();
    if (S_ISLNK(status.st_mode))
        return ::unlink(folder.c_str()) == 0 ? 0 : Errno();  // the link itself, never its target
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    if (forced) {
        const size_t slash = folder.rfind('/');
        const std::string parent = slash == 0 ? "/" : slash == std::string::npos ? "." : folder.substr(0, slash);
        Fd above(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (above.Get() >= 0)
            UnlockEntry(above.Get(), folder.c_str() + (slash == std::string::npos ? 0 : slash + 1), true);
    }
    int error = 0;
    {
        Fd item(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (item.Get() < 0)
            return Errno();
        error = RemoveContents(item.Get(), forced, leaveSpecialFiles);
    }
    if (error == 0 && ::rmdir(folder.c_str()) != 0)
        error = Errno();
    return error;
}

int ExchangeItems(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, WithoutSlash(from).c_str(), AT_FDCWD, WithoutSlash(to).c_str(), RENAME_EXCHANGE) == 0
               ? 0
               : Errno();
}

void SetCopyTreeFaultForTesting(std::function<int(const char* path)> fault)
{
    std::lock_guard<std::mutex> hold(gFaultLock);
    gCopyFault = std::move(fault);
}

}  // namespace vemo::platform
