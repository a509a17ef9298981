#include "platform/Trash.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>

#include <string>

#include "platform/FileQueries.h"
#include "platform/Files.h"
#include "platform/WriteAll.h"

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

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The device of the path, or of its nearest existing ancestor.
bool DeviceOf(std::string path, dev_t& device)
{
    struct stat status {};
    while (::stat(path.c_str(), &status) != 0) {
        if (path == "/")
            return false;
        path = ParentOf(path);
    }
    device = status.st_dev;
    return true;
}

// The top folder of the file system that holds the folder `folder` (a real
// path): the highest ancestor on the same device.
std::string TopFolderOf(std::string folder, dev_t device)
{
    while (folder != "/") {
        const std::string up = ParentOf(folder);
        struct stat status {};
        if (::stat(up.c_str(), &status) != 0 || status.st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

// Whether the path is a folder of the user's own, not a link; with
// `private`, also one that gives nobody else any right: a trash folder that
// can be trusted.
bool IsOwnFolder(const std::string& path, bool isPrivate)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (!isPrivate || (status.st_mode & 0077) == 0);
}

// Makes the trash folder with its "files" and "info" folders (mode 0700)
// where they are missing; true when all three are then the user's own.
bool MakeTrashFolders(const std::string& trash)
{
    for (const std::string& path : {trash, trash + "/files", trash + "/info"}) {
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (!IsOwnFolder(path, path == trash))
            return false;
    }
    return true;
}

// The trash of the file system whose top folder is `top`: $top/.Trash/$uid
// when $top/.Trash is a sticky folder (not a link) the administrator made,
// else $top/.Trash-$uid; empty when neither can be used.
std::string TopFolderTrash(const std::string& top)
{
    const std::string base = top == "/" ? std::string() : top;
    const std::string uid = std::to_string(::geteuid());
    const std::string shared = base + "/.Trash";
    struct stat status {};
    if (::lstat(shared.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0) {
        if (const std::string own = shared + "/" + uid; MakeTrashFolders(own))
            return own;
    }
    if (const std::string own = base + "/.Trash-" + uid; MakeTrashFolders(own))
        return own;
    return {};
}

// Where an item goes: the trash folder, and the path its info file records
// (relative to the top folder for a file system's own trash).
struct TrashPlace {
    std::string folder;
    std::string recordedPath;
};

int ChooseTrash(const std::string& source, TrashPlace& place)
{
    struct stat item {};
    if (::lstat(source.c_str(), &item) != 0)
        return errno;
    const std::string home = TrashFolder();
    dev_t homeDevice = 0;
    const bool homeKnown = !home.empty() && DeviceOf(home, homeDevice);
    if (!homeKnown || homeDevice != item.st_dev) {
        // Another file system: its own trash, found from the real path of
        // the item's folder (the item itself may be a link).
        char real[PATH_MAX];
        if (::realpath(ParentOf(source).c_str(), real) != nullptr) {
            const std::string folder = real;
            const std::string top = TopFolderOf(folder, item.st_dev);
            const std::string trash = TopFolderTrash(top);
            if (!trash.empty()) {
                const std::string name = source.substr(source.rfind('/') + 1);
                const std::string inside = (folder == "/" ? std::string() : folder) + "/" + name;
                place.folder = trash;
                place.recordedPath = top == "/" ? inside.substr(1) : inside.substr(top.size() + 1);
                return 0;
            }
        }
    }
    if (home.empty())
        return ENOENT;
    if (const int error = MakeFolders(home + "/files"); error != 0)
        return error;
    if (const int error = MakeFolders(home + "/info"); error != 0)
        return error;
    place.folder = home;
    place.recordedPath = source;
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
    std::string source = path;
    while (source.size() > 1 && source.back() == '/')
        source.pop_back();
    TrashPlace place;
    if (const int error = ChooseTrash(source, place); error != 0)
        return error;
    const std::string& trash = place.folder;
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
        const std::string text = "[Trash Info]\nPath=" + EncodedPath(place.recordedPath) + "\nDeletionDate=" + Now() + "\n";
        const int written = WriteAll(fd, text.data(), text.size());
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
