#include "platform/Trash.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/FileQueries.h"
#include "platform/Files.h"

namespace vemo::platform {

namespace {

// The path as the info file spells it: bytes other than unreserved ones and
// '/' percent-encoded.
std::string EncodedPath(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '/' || byte == '-' || byte == '_' || byte == '.' ||
                           byte == '~';
        if (plain) {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
        }
    }
    return text;
}

std::string Now()
{
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    ::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

int MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

int WriteAll(int fd, const std::string& text)
{
    for (size_t written = 0; written < text.size();) {
        const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        written += static_cast<size_t>(put);
    }
    return 0;
}

}  // namespace

std::string TrashFolder()
{
    if (const auto data = EnvironmentVariable("XDG_DATA_HOME"); data && !data->empty() && data->front() == '/')
        return *data + "/Trash";
    if (const auto home = EnvironmentVariable("HOME"); home && !home->empty() && home->front() == '/')
        return *home + "/.local/share/Trash";
    return {};
}

int MoveToTrash(const char* path, std::string* trashedPath)
{
    if (path == nullptr || path[0] != '/')
        return EINVAL;
    struct stat status {};
    if (::lstat(path, &status) != 0)
        return errno;
    const std::string trash = TrashFolder();
    if (trash.empty())
        return ENOENT;
    if (const int error = MakeFolders(trash + "/files"); error != 0)
        return error;
    if (const int error = MakeFolders(trash + "/info"); error != 0)
        return error;
    std::string source = path;
    while (source.size() > 1 && source.back() == '/')
        source.pop_back();
    const std::string name = source.substr(source.rfind('/') + 1);
    // The info file claims the name: the first one that can be made new.
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string trashedName = attempt == 1 ? name : name + "." + std::to_string(attempt);
        const std::string info = trash + "/info/" + trashedName + ".trashinfo";
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const int written =
            WriteAll(fd, "[Trash Info]\nPath=" + EncodedPath(source) + "\nDeletionDate=" + Now() + "\n");
        ::close(fd);
        const std::string target = trash + "/files/" + trashedName;
        const int moved = written != 0 ? written : MoveFileItem(source.c_str(), target.c_str(), false);
        if (moved == EEXIST) {
            ::unlink(info.c_str());  // a stray item holds the name: try the next
            continue;
        }
        if (moved != 0) {
            ::unlink(info.c_str());
            return moved;
        }
        if (trashedPath != nullptr)
            *trashedPath = target;
        return 0;
    }
    return EEXIST;
}

}  // namespace vemo::platform
