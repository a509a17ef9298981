/*
 * Wraps system calls on paths, file modes, user IDs, the environment and folders. Queries answer a
 * failure with an empty value or false, while the functions that create something return 0 or the
 * errno value.
 */
#include "platform/FileQueries.h"

#include <errno.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <algorithm>
#include <cstdlib>

namespace vemo::platform {

// ReadFileMode passes the system's permission bits on unchanged, so the header's constants must
// equal them.
static_assert(kOwnerExecute == S_IXUSR && kGroupExecute == S_IXGRP && kOthersExecute == S_IXOTH);

std::string RealPath(const std::string& path)
{
    // With a null buffer realpath allocates the result, which has to be freed here. It fails when
    // the item does not exist.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string RealPathOfItem(const std::string& path)
{
    // O_PATH opens the item without reading it; with O_NOFOLLOW a final link
    // is the item. The kernel names what the descriptor holds.
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string resolved(4096, '\0');
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), resolved.data(), resolved.size());
        if (length < 0) {
            resolved.clear();
            break;
        }
        // readlink cuts a long target without an error, so a result that fills the buffer may be
        // incomplete: at 4096 bytes the buffer grows to 8192 and the link is read again.
        if (static_cast<size_t>(length) < resolved.size()) {
            resolved.resize(static_cast<size_t>(length));
            break;
        }
        resolved.resize(resolved.size() * 2);
    }
    ::close(fd);
    return resolved;
}

bool ReadFileMode(const std::string& path, FileMode& mode)
{
    struct stat status {};
    // stat follows links, so the mode is the target's and a dangling link gives false.
    if (::stat(path.c_str(), &status) != 0)
        return false;
    mode.regularFile = S_ISREG(status.st_mode);
    mode.folder = S_ISDIR(status.st_mode);
    mode.owner = status.st_uid;
    mode.group = status.st_gid;
    // Drops the file-type bits and keeps the set-ID and sticky ones: 0100755 becomes 0755.
    mode.permissions = status.st_mode & 07777;
    return true;
}

std::uint32_t EffectiveUserID()
{
    return ::geteuid();
}

std::uint32_t EffectiveGroupID()
{
    return ::getegid();
}

std::optional<std::string> EnvironmentVariable(const char* name)
{
    // secure_getenv: a set-user-ID program ignores the caller's environment.
    const char* value = ::secure_getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

int MakeSymbolicLink(const char* target, const char* linkPath)
{
    if (target == nullptr || linkPath == nullptr)
        return EINVAL;
    // The target is stored as given and need not exist.
    return ::symlink(target, linkPath) == 0 ? 0 : errno;
}

std::string TemporaryFolder()
{
    std::string folder = "/tmp";
    // An unset, empty or relative TMPDIR leaves "/tmp"; "/var/tmp" ends up as "/var/tmp/".
    if (const std::optional<std::string> set = EnvironmentVariable("TMPDIR");
        set && !set->empty() && set->front() == '/')
        folder = *set;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

int MakeFolder(const char* path, std::uint32_t mode)
{
    if (path == nullptr)
        return EINVAL;
    // The umask is taken off the mode, so 0777 under 022 makes a folder with 0755. The parent
    // folder must exist.
    return ::mkdir(path, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

bool ListFilesInFolder(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr)
        return false;
    std::string prefix = path;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        // A link to a regular file is listed under its own name; entries that stat cannot reach
        // are left out.
        if (::stat((prefix + name).c_str(), &status) == 0 && S_ISREG(status.st_mode))
            names.push_back(name);
    }
    ::closedir(folder);
    // readdir gives no fixed order, so the names are sorted by their bytes.
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace vemo::platform
