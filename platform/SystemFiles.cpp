/*
 * Reads system files and folders below an optional root prefix. SystemFilePath puts the prefix in
 * front of the absolute path, and the read and list functions open what it returns. The prefix is
 * shared by all threads and guarded by one mutex, held only while it is copied, tested or
 * replaced, not during file access.
 */
#include "platform/SystemFiles.h"

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace vemo::platform {

namespace {

std::mutex& RootMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Built on first use, so it is ready even for a call made during static initialization. Callers
// must hold RootMutex.
std::string& Root()
{
    static std::string root;
    return root;
}

}  // namespace

std::string SystemFilePath(std::string_view absolutePath)
{
    std::lock_guard lock(RootMutex());
    std::string path = Root();
    path.append(absolutePath);
    return path;
}

bool ReadsRealSystemFiles()
{
    std::lock_guard lock(RootMutex());
    return Root().empty();
}

bool ReadSystemFile(std::string_view absolutePath, std::string& content)
{
    // Files of /proc and /sys announce no size: read until the end.
    std::ifstream in(SystemFilePath(absolutePath), std::ios::binary);
    if (!in)
        return false;
    // A read error (the process of a /proc file ending meanwhile) is thrown
    // by the file buffer itself, whatever the stream's exception mask.
    try {
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;
    }
    return !in.bad();
}

bool ReadSystemFileLine(std::string_view absolutePath, std::string& line)
{
    std::string content;
    if (!ReadSystemFile(absolutePath, content))
        return false;
    const size_t end = content.find('\n');
    if (end != std::string::npos)
        content.resize(end);
    const size_t first = content.find_first_not_of(" \t\r");
    const size_t last = content.find_last_not_of(" \t\r");
    // For " 0-3 " first is 1 and last is 3, so three characters are taken. A blank line gives an
    // empty string and still counts as success.
    line = first == std::string::npos ? std::string() : content.substr(first, last - first + 1);
    return true;
}

bool ListSystemFolder(std::string_view absolutePath, std::vector<std::string>& names)
{
    DIR* folder = ::opendir(SystemFilePath(absolutePath).c_str());
    if (folder == nullptr)
        return false;
    // Cleared only once the folder is open, so a failure leaves the caller's list as it was.
    names.clear();
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(folder);
    return true;
}

void SetSystemFilesRootForTests(std::string root)
{
    // System paths bring their own leading slash: "/tmp/fake/" is kept as "/tmp/fake" and gives
    // "/tmp/fake/proc/stat". A root of "/" becomes empty, which means the real trees.
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    std::lock_guard lock(RootMutex());
    Root() = std::move(root);
}

}  // namespace vemo::platform
