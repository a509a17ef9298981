#pragma once
// Watching a folder tree for changes, on inotify. A watch covers the root
// folder and every folder below it, including folders made after the start;
// when the root is deleted it waits for it to come back and watches it
// again. It runs a thread of its own, "folder watch", which collects the
// events of a burst for the latency and then hands over the folders in
// which something changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vemo::platform {

// One item of a folder as the notifier compares it.
struct WatchedItem {
    std::string name;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    bool folder = false;  // the directory entry is a folder (links not followed)
};

// The items of a folder (its path ends with '/'), sorted by name, without
// "." and ".."; an item that vanishes before it is examined is left out.
// False when the folder cannot be read.
bool ListWatchedFolder(const std::string& folder, std::vector<WatchedItem>& items);

class FolderWatch {
public:
    struct Change {
        std::string folder;    // ends with '/'
        bool subtree = false;  // everything below may have changed too
    };
    // The folders of one burst, sorted, each once (with subtree when any of
    // its events asked for it).
    using Handler = std::function<void(const std::vector<Change>&)>;

    // Watches the tree of `root` (ending with '/'); errno in `error` and null
    // when inotify cannot be used. A missing root is watched for its return.
    static std::unique_ptr<FolderWatch> Start(const std::string& root, int latencyMilliseconds, Handler handler,
                                              int& error);
    // Stops and waits for the thread; the handler is not called afterwards.
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    struct Impl;

private:
    explicit FolderWatch(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> fImpl;
};

}  // namespace vemo::platform
