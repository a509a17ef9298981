#pragma once
// What the system queries ask of the file system: real paths, the owner and
// mode of a file, the effective user, the search path of commands, and
// symbolic links.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vemo::platform {

// The absolute path with every link, "." and ".." resolved; empty when the
// path cannot be resolved.
std::string RealPath(const std::string& path);
// The absolute path of the item a path names, with the folders above it
// resolved but a final symbolic link not followed (the link itself); empty
// when no item is there.
std::string RealPathOfItem(const std::string& path);

struct FileMode {
    bool regularFile = false;
    bool folder = false;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t permissions = 0;  // the mode's 07777 bits
};

// The execute bits of FileMode::permissions.
constexpr std::uint32_t kOwnerExecute = 0100;
constexpr std::uint32_t kGroupExecute = 0010;
constexpr std::uint32_t kOthersExecute = 0001;
// The mode of what a path names, following links; false when it cannot be
// read.
bool ReadFileMode(const std::string& path, FileMode& mode);

std::uint32_t EffectiveUserID();
std::uint32_t EffectiveGroupID();

// The value of an environment variable; none when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

// Makes a symbolic link at linkPath holding target; 0 or the errno value.
int MakeSymbolicLink(const char* target, const char* linkPath);

// The system's temporary folder: $TMPDIR when it names an absolute path,
// else "/tmp"; always with a final '/'.
std::string TemporaryFolder();

// Makes a folder with the permission bits `mode` (less the process's umask);
// 0 or the errno value.
int MakeFolder(const char* path, std::uint32_t mode);

// The names of the regular files directly in the folder (links followed),
// sorted by their bytes; false when the folder cannot be read.
bool ListFilesInFolder(const std::string& path, std::vector<std::string>& names);

}  // namespace vemo::platform
