#pragma once
// Remembers, for a set of file paths, that each file exists and its three
// times, so that files on a named file system can answer without asking the
// disk. The cache is filled from outside: collect entries into a map of
// your own, then swap it in; a miss sends the caller to the disk.

#include <map>
#include <shared_mutex>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VTime.h"

namespace vemo {

class IFile;
class VFilePath;

class VFileAttributesCache : public VObject, public IRefCountable {
public:
    struct Attributes {
        VTime modified;
        VTime created;
        VTime accessed;
    };
    // Paths' native texts, case and diacritics ignored.
    struct Less {
        bool operator()(const VString& a, const VString& b) const;
    };
    using Map = std::map<VString, Attributes, Less>;

    VFileAttributesCache() = default;

    bool FileExists(const VFilePath& path) const;
    // Copies the cached times into the non-null arguments; false (and
    // nothing touched) without an entry.
    bool GetTimeAttributes(const VFilePath& path, VTime* modified, VTime* created, VTime* accessed) const;
    // The cache takes the caller's entries and gives back its own.
    void SwapMap(Map& entries);
    void Clear();

    // Adds an entry for the file when its times can be read and its path is
    // not in the map yet.
    static void CollectFileAttributes(Map& entries, const IFile* file);

private:
    mutable std::shared_mutex fLock;
    Map fEntries;
};

}  // namespace vemo
