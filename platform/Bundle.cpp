/*
 * Finds the running executable through /proc/self/exe, walks up from it to the application bundle
 * around it and reads values from that bundle's Info.plist. The executable's path, its folder and
 * the parsed bundle are each worked out once, on first use, and kept in function-local statics, so
 * later changes on disk go unnoticed. BundleExecutablePath keeps nothing and reads the given
 * bundle's Info.plist on each call.
 */
#include "platform/Bundle.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/PropertyList.h"

namespace vemo::platform {

namespace {

// stat follows links, so a symbolic link to a regular file passes too.
bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". The last two results are one character
// long, which is what ends the loop in FindBundleFolder.
std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

struct MainBundle {
    std::string folder;
    bool inside = false;
    std::optional<PropertyList> info;
};

// Built on first use, so it is ready whatever the order of static initialisers.
const MainBundle& GetMainBundle()
{
    static const MainBundle bundle = [] {
        MainBundle b;
        // The folder is filled in either way; only a real bundle has its Info.plist read.
        b.inside = FindBundleFolder(ExecutablePath(), b.folder);
        if (b.inside)
            b.info = PropertyList::ReadFile(b.folder + "/Contents/Info.plist");
        return b;
    }();
    return bundle;
}

}  // namespace

const std::string& ExecutablePath()
{
    static const std::string path = [] {
        std::vector<char> buffer(PATH_MAX);
        for (;;) {
            const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (length < 0)
                return std::string();
            // readlink cuts a long path without reporting it and adds no NUL, so a completely
            // filled buffer may hold only part of the path and is doubled for another try.
            if (static_cast<size_t>(length) < buffer.size())
                return std::string(buffer.data(), static_cast<size_t>(length));
            buffer.resize(buffer.size() * 2);
        }
    }();
    return path;
}

const std::string& ExecutableFolder()
{
    static const std::string folder = ExecutablePath().empty() ? std::string(".") : ParentFolder(ExecutablePath());
    return folder;
}

bool FindBundleFolder(const std::string& executablePath, std::string& bundleFolder)
{
    std::string folder = ParentFolder(executablePath);
    // For /opt/X.app/Contents/MacOS/x the candidates are the MacOS folder, Contents and then
    // X.app, which matches. With nested bundles the innermost wins.
    for (std::string candidate = folder; candidate.size() > 1; candidate = ParentFolder(candidate)) {
        if (EndsWith(candidate, ".app") && IsRegularFile(candidate + "/Contents/Info.plist")) {
            bundleFolder = candidate;
            return true;
        }
    }
    bundleFolder = folder;
    return false;
}

const std::string& MainBundleFolder()
{
    return GetMainBundle().folder;
}

bool IsInsideBundle()
{
    return GetMainBundle().inside;
}

const PropertyList* MainBundleInfo()
{
    const MainBundle& bundle = GetMainBundle();
    // Points into the static bundle, so callers must not delete it.
    return bundle.info ? &*bundle.info : nullptr;
}

std::optional<std::string> MainBundleInfoValue(std::string_view key)
{
    const PropertyList* info = MainBundleInfo();
    if (info == nullptr)
        return std::nullopt;
    return info->GetString(key);
}

std::optional<std::string> BundleExecutablePath(const std::string& bundleFolder)
{
    const std::optional<PropertyList> info = PropertyList::ReadFile(bundleFolder + "/Contents/Info.plist");
    if (!info)
        return std::nullopt;
    const std::optional<std::string> name = info->GetString("CFBundleExecutable");
    // The name stays inside Contents/MacOS.
    if (!name || name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos ||
        name->find('\0') != std::string::npos)
        return std::nullopt;
    std::string path = bundleFolder + "/Contents/MacOS/" + *name;
    if (!IsRegularFile(path))
        return std::nullopt;
    return path;
}

}  // namespace vemo::platform
