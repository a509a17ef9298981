/*
 * Finds the file that a program name stands for and makes symbolic links. A name with a slash
 * gives a single candidate, any other name gives one per usable PATH entry. A candidate must pass
 * the permission test and then convert to a valid VFilePath; the first that does both ends the
 * search.
 */
#include "toolbox/foundation/mac/XBSDSystem.h"

#include "platform/FileQueries.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

namespace {

// Decodes the bytes as UTF-8. When the result is no valid path, `path` has already been
// overwritten, which is why the failing exits of the search clear it.
bool SetFound(const std::string& posixPath, VFilePath& path)
{
    VString text;
    text.FromBlock(posixPath.data(), posixPath.size(), VTC_UTF_8);
    path.FromFullPath(text, FPS_POSIX);
    return path.IsValid();
}

}  // namespace

bool XBSDSystem::_IsExecutableFile(const std::string& posixPath)
{
    platform::FileMode mode;
    if (!platform::ReadFileMode(posixPath, mode) || !mode.regularFile)
        return false;
    // Only one set of bits decides, without falling through to the next: with permissions 0077 the
    // owner is refused, although group and others may execute.
    if (mode.owner == platform::EffectiveUserID())
        return (mode.permissions & platform::kOwnerExecute) != 0;
    if (mode.group == platform::EffectiveGroupID())
        return (mode.permissions & platform::kGroupExecute) != 0;
    return (mode.permissions & platform::kOthersExecute) != 0;
}

bool XBSDSystem::SearchExecutablePath(const VString& name, VFilePath& path)
{
    const std::string utf8 = to_string(name);
    // A NUL inside the name would cut it short at the system's door, and the
    // search would find another file.
    if (utf8.empty() || utf8.find('\0') != std::string::npos) {
        path.Clear();
        return false;
    }
    if (utf8.find('/') != std::string::npos) {
        const std::string resolved = platform::RealPath(utf8);
        if (!resolved.empty() && _IsExecutableFile(resolved) && SetFound(resolved, path))
            return true;
        path.Clear();
        return false;
    }
    const auto search = platform::EnvironmentVariable("PATH");
    if (search) {
        size_t start = 0;
        for (;;) {
            const size_t end = search->find(':', start);
            // For "/bin:/usr/bin" the first colon is at 4, so the entry is "/bin" and start
            // becomes 5; no colon follows, so the rest is the last entry.
            const std::string entry = search->substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!entry.empty() && entry.front() == '/') {
                const std::string candidate = entry + (entry.back() == '/' ? "" : "/") + utf8;
                if (_IsExecutableFile(candidate) && SetFound(candidate, path))
                    return true;
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    path.Clear();
    return false;
}

VError XBSDSystem::CreateSymbolicLink(const char* target, const char* linkPath)
{
    const int error = platform::MakeSymbolicLink(target, linkPath);
    if (error == 0)
        return VE_OK;
    const VError code = MakeVError(kSIGNATURE_POSIX, error);
    _ThrowError(code);
    return code;
}

}  // namespace vemo
