/*
 * Turns inotify events for a folder tree into batches of changed folders and hands them to a
 * handler on a background thread. Start sets the first watches and only then launches the thread,
 * which from then on owns the watch maps and the pending changes until the destructor joins it.
 * Loop reads events, HandleEvent adjusts the watches and notes folders in pending, and Deliver
 * passes them on once the latency has run out. Matching by path prefix relies on folder paths
 * ending with '/'. ListWatchedFolder stands apart: it takes a snapshot of one folder for
 * comparison.
 */
#include "platform/FolderWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace vemo::platform {

bool ListWatchedFolder(const std::string& folder, std::vector<WatchedItem>& items)
{
    items.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat status;
        const std::string path = folder + entry->d_name;
        if (::lstat(path.c_str(), &status) != 0)
            continue;  // gone in between
        WatchedItem item;
        item.name = entry->d_name;
        item.modifiedSeconds = status.st_mtim.tv_sec;
        item.modifiedNanoseconds = status.st_mtim.tv_nsec;
        item.folder = S_ISDIR(status.st_mode);
        items.push_back(std::move(item));
    }
    ::closedir(dir);
    std::sort(items.begin(), items.end(), [](const WatchedItem& a, const WatchedItem& b) { return a.name < b.name; });
    return true;
}

namespace {

constexpr uint32_t kTreeMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                               IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                               IN_EXCL_UNLINK;
constexpr uint32_t kWaitMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// For "/a/b/" the search starts at 'b', finds the slash at index 2 and returns "/a/"; "/" is its
// own parent.
std::string ParentOf(const std::string& folder)
{
    // folder ends with '/'; the parent keeps its own final '/'.
    if (folder.size() <= 1)
        return folder;
    const size_t slash = folder.rfind('/', folder.size() - 2);
    return slash == std::string::npos ? std::string("/") : folder.substr(0, slash + 1);
}

bool IsFolder(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

struct FolderWatch::Impl {
    std::string root;
    int latency = 0;
    Handler handler;
    int inotify = -1;
    int wake[2] = {-1, -1};
    std::thread thread;
    std::map<int, std::string> folders;   // watch descriptor -> folder path
    int waitDescriptor = -1;              // the ancestor watched while the root is missing
    std::map<std::string, bool> pending;  // folder -> subtree

    ~Impl()
    {
        // The byte wakes poll and ends Loop; the descriptors are closed only after the join, as
        // the thread uses them until then.
        if (thread.joinable()) {
            const char byte = 0;
            (void)::write(wake[1], &byte, 1);
            thread.join();
        }
        for (int fd : {inotify, wake[0], wake[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    // A new entry starts as false, and once true it stays true, so a later plain change cannot
    // narrow a noted subtree.
    void Note(const std::string& folder, bool subtree)
    {
        bool& entry = pending[folder];
        entry = entry || subtree;
    }

    // Watches the folder and every folder below it.
    void AddTree(const std::string& folder)
    {
        // The watch goes on before the folder is read, so a subfolder made meanwhile shows up in
        // the listing, in an event, or in both.
        const int wd = ::inotify_add_watch(inotify, folder.c_str(), kTreeMask);
        if (wd < 0)
            return;
        folders[wd] = folder;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            return;
        std::vector<std::string> children;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const std::string child = folder + entry->d_name + "/";
            if (entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && IsFolder(child)))
                children.push_back(child);
        }
        ::closedir(dir);
        for (const std::string& child : children)
            AddTree(child);
    }

    // The final '/' keeps siblings apart: forgetting "/a/b/" leaves "/a/bc/" watched. Each removal
    // makes the kernel queue an IN_IGNORED, which HandleEvent drops because the descriptor is no
    // longer in the map.
    void ForgetTree(const std::string& folder)
    {
        for (auto it = folders.begin(); it != folders.end();) {
            if (it->second.compare(0, folder.size(), folder) == 0) {
                ::inotify_rm_watch(inotify, it->first);
                it = folders.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Watches the root when it is there, else its nearest existing ancestor
    // for the root's return.
    void WatchRoot()
    {
        if (waitDescriptor >= 0) {
            ::inotify_rm_watch(inotify, waitDescriptor);
            waitDescriptor = -1;
        }
        if (IsFolder(root)) {
            AddTree(root);
            return;
        }
        for (std::string ancestor = ParentOf(root);; ancestor = ParentOf(ancestor)) {
            waitDescriptor = ::inotify_add_watch(inotify, ancestor.c_str(), kWaitMask);
            if (waitDescriptor >= 0 || ancestor == "/")
                return;
        }
    }

    void HandleEvent(const inotify_event& event)
    {
        // Must come first: an overflow event carries descriptor -1, the same value waitDescriptor
        // has when nothing is awaited.
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            Note(root, true);  // events were lost: the whole tree is compared
            return;
        }
        if (event.wd == waitDescriptor) {
            if ((event.mask & IN_IGNORED) != 0)
                waitDescriptor = -1;
            if (IsFolder(root) || waitDescriptor < 0) {
                WatchRoot();
                if (IsFolder(root))
                    Note(root, true);
            }
            return;
        }
        const auto it = folders.find(event.wd);
        if (it == folders.end())
            return;
        // A copy, because ForgetTree and erase destroy the map entry that the string lives in.
        const std::string folder = it->second;
        if ((event.mask & IN_IGNORED) != 0) {
            folders.erase(it);
            return;
        }
        // Watches follow the folder rather than its path, so after a move the stored paths are
        // stale and are dropped. A deleted subfolder needs nothing here: its IN_IGNORED clears the
        // entry and the parent's event reports the change.
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
            if (folder == root) {
                ForgetTree(root);
                Note(root, true);
                WatchRoot();
            } else if ((event.mask & IN_MOVE_SELF) != 0) {
                ForgetTree(folder);
            }
            return;
        }
        if (event.len == 0)
            return;
        Note(folder, false);
        if ((event.mask & IN_ISDIR) == 0)
            return;
        const std::string child = folder + event.name + "/";
        if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
            // Items made in the new folder before its watch was set raised no event, so the whole
            // child is noted as a subtree.
            AddTree(child);
            Note(child, true);
        } else if ((event.mask & IN_MOVED_FROM) != 0) {
            ForgetTree(child);
        }
    }

    // Runs the handler on the watch thread, so events arriving meanwhile wait in the kernel's
    // queue; if that overflows, HandleEvent notes the whole root.
    void Deliver()
    {
        std::vector<Change> changes;
        changes.reserve(pending.size());
        for (const auto& [folder, subtree] : pending)
            changes.push_back({folder, subtree});
        pending.clear();
        if (handler)
            handler(changes);
    }

    void Loop()
    {
        ::pthread_setname_np(::pthread_self(), "folder watch");
        alignas(inotify_event) char buffer[64 * 1024];
        using Clock = std::chrono::steady_clock;
        Clock::time_point due{};
        for (;;) {
            int timeout = -1;
            if (!pending.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
                if (left <= 0) {
                    Deliver();
                    continue;
                }
                timeout = static_cast<int>(left);
            }
            pollfd fds[2] = {{inotify, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
                return;
            // Stopping takes precedence over waiting events, and changes still pending are
            // dropped.
            if ((fds[1].revents & POLLIN) != 0)
                return;
            if ((fds[0].revents & POLLIN) == 0)
                continue;
            // Only the first events after an idle spell set the deadline. With a latency of 200 ms
            // and events at 0 and 150 ms, delivery is due at 200 ms, so a steady stream cannot put
            // it off forever.
            const bool wasIdle = pending.empty();
            for (;;) {
                // The descriptor is non-blocking, so the read fails once the queue is drained,
                // which ends this loop.
                const ssize_t got = ::read(inotify, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    HandleEvent(*event);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            if (wasIdle && !pending.empty())
                due = Clock::now() + std::chrono::milliseconds(latency);
        }
    }
};

FolderWatch::FolderWatch(std::unique_ptr<Impl> impl) : fImpl(std::move(impl)) {}

FolderWatch::~FolderWatch() = default;

std::unique_ptr<FolderWatch> FolderWatch::Start(const std::string& root, int latencyMilliseconds, Handler handler,
                                                int& error)
{
    error = 0;
    auto impl = std::make_unique<Impl>();
    impl->root = root.empty() || root.back() == '/' ? root : root + "/";
    impl->latency = std::max(latencyMilliseconds, 0);
    impl->handler = std::move(handler);
    impl->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (impl->inotify < 0 || ::pipe2(impl->wake, O_CLOEXEC) != 0) {
        error = errno != 0 ? errno : EINVAL;
        return nullptr;
    }
    // Done before the thread starts, so changes made right after Start returns are seen and the
    // maps need no lock.
    impl->WatchRoot();
    Impl* raw = impl.get();
    // The raw pointer stays valid: the Impl lives on the heap, and its destructor joins the thread
    // before its members go.
    impl->thread = std::thread([raw] { raw->Loop(); });
    return std::unique_ptr<FolderWatch>(new FolderWatch(std::move(impl)));
}

}  // namespace vemo::platform
