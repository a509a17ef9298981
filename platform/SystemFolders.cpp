/*
 * Resolves a folder kind to an absolute path from environment variables, the user-dirs.dirs file,
 * the password database or fixed strings. SystemFolderPath picks the source; UserDir and Base fall
 * back to a default below Home. The helpers pass on an empty string for an unknown home, so no
 * relative path is built from it, and MakeMissing relies on the final slash they add.
 */
#include "platform/SystemFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/Bundle.h"
#include "platform/FileQueries.h"

namespace vemo::platform {

namespace {

// An empty path stays empty: a slash added to it would turn "unknown" into the root folder.
std::string WithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// A relative or missing HOME is passed over for the password entry of the effective user; empty
// when neither gives an absolute path.
std::string Home()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return WithSlash(home);
    if (const passwd* entry = ::getpwuid(::geteuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        return WithSlash(entry->pw_dir);
    return std::string();
}

// An XDG base directory: the variable when it holds an absolute path (the
// XDG rules ignore a relative one), else the home folder's default.
std::string Base(const char* variable, const char* fallback)
{
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
        return WithSlash(value);
    const std::string home = Home();
    return home.empty() ? home : home + fallback;
}

// A user directory from user-dirs.dirs: lines KEY="$HOME/Name" or
// KEY="/absolute"; the default below the home folder otherwise.
std::string UserDir(const char* key, const char* fallback)
{
    const std::string home = Home();
    if (home.empty())
        return home;
    std::ifstream in(Base("XDG_CONFIG_HOME", ".config/") + "user-dirs.dirs");
    const std::string prefix = std::string(key) + "=\"";
    for (std::string line; std::getline(in, line);) {
        // The length test makes sure that the last quote is not the opening one: a line that stops
        // right after KEY=" is skipped.
        if (line.compare(0, prefix.size(), prefix) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.compare(0, 6, "$HOME/") == 0)
            value = home + value.substr(6);
        else if (value == "$HOME")
            value = home;
        else if (value.empty() || value[0] != '/')
            continue;
        return WithSlash(value);
    }
    return home + fallback;
}

// Walks the slashes from left to right so that parents are made before children: "/a/b/" gives
// "/a", then "/a/b". Without a final slash the last folder would not be made.
void MakeMissing(const std::string& path, const std::string& home)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string step = path.substr(0, slash);
        struct stat status;
        if (::stat(step.c_str(), &status) == 0)
            continue;
        // The step has no final slash but home has one, so the home folder itself does not match
        // and gets 0755; only folders below it get 0700.
        const bool private_ = !home.empty() && step.compare(0, home.size(), home) == 0;
        // EEXIST means that someone else made the folder since the stat, so the walk goes on.
        if (::mkdir(step.c_str(), private_ ? 0700 : 0755) != 0 && errno != EEXIST)
            return;
    }
}

}  // namespace

std::string SystemFolderPath(SystemFolder folder, bool create)
{
    std::string path;
    switch (folder) {
        case SystemFolder::Executable: return WithSlash(ExecutableFolder());
        case SystemFolder::Temporary: return TemporaryFolder();
        case SystemFolder::Home: return Home();
        case SystemFolder::Documents: path = UserDir("XDG_DOCUMENTS_DIR", "Documents/"); break;
        case SystemFolder::Desktop: path = UserDir("XDG_DESKTOP_DIR", "Desktop/"); break;
        case SystemFolder::UserData: path = Base("XDG_DATA_HOME", ".local/share/"); break;
        case SystemFolder::UserCache: path = Base("XDG_CACHE_HOME", ".cache/"); break;
        case SystemFolder::UserLibrary: path = Home().empty() ? std::string() : Home() + ".local/"; break;
        case SystemFolder::SharedData: path = "/usr/local/share/"; break;
        case SystemFolder::Applications: path = "/opt/"; break;
        case SystemFolder::SharedCache: path = "/var/cache/"; break;
    }
    // Executable, Temporary and Home have returned by now, so `create` has no effect on them.
    if (create && !path.empty())
        MakeMissing(path, Home());
    return path;
}

}  // namespace vemo::platform
