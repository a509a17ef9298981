#pragma once
// Where the well-known folders are on Linux: the XDG base directories
// ($XDG_DATA_HOME, $XDG_CACHE_HOME), the XDG user directories
// ($XDG_CONFIG_HOME/user-dirs.dirs: XDG_DOCUMENTS_DIR, XDG_DESKTOP_DIR), the
// home folder ($HOME, else the password database), and one fixed choice for
// each machine-wide folder.

#include <string>

namespace vemo::platform {

enum class SystemFolder {
    Executable,
    Documents,
    Temporary,
    SharedData,  // machine-wide application data: /usr/local/share
    UserData,    // $XDG_DATA_HOME, else ~/.local/share
    Desktop,
    Applications,  // /opt
    SharedCache,   // /var/cache
    UserCache,     // $XDG_CACHE_HOME, else ~/.cache
    UserLibrary,   // ~/.local
    Home,
};

// The folder's absolute path with a final '/'; empty when it cannot be
// told (no home folder). With `create`, a missing folder is made with its
// missing parents (0700 below the home folder, 0755 elsewhere); a failure
// to make it leaves the path as the answer.
std::string SystemFolderPath(SystemFolder folder, bool create);

}  // namespace vemo::platform
