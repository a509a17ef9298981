#pragma once
// Remembers, for a set of file paths, that each file exists and its three
// times, so that files on a named file system can answer without asking the
// disk. The cache is filled from outside: collect entries into a map of
// your own, then swap it in; a miss sends the caller to the disk.
//
// Entries are keyed by the files' native paths, compared exactly unless the
// file lies on a volume that ignores case (FilePathKey.h).

#include <map>
#include <shared_mutex>

#include "toolbox/files/FilePathKey.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VTime.h"

namespace vemo {

class IFile;
class IFolder;
class VFilePath;

class VFileAttributesCache : public VObject, public IRefCountable {
public:
    struct Attributes {
        VTime modified;
        VTime created;
        VTime accessed;
    };
    using Map = std::map<FilePathKey, Attributes, FilePathKeyLess>;

    VFileAttributesCache() = default;

    bool FileExists(const VFilePath& path) const;
    // Copies the cached times into the non-null arguments; false (and
    // nothing touched) without an entry.
    bool GetTimeAttributes(const VFilePath& path, VTime* modified, VTime* created, VTime* accessed) const;
    // The cache takes the caller's entries and gives back its own.
    void SwapMap(Map& entries);
    void Clear();

    // Add an entry for each file whose times can be read and whose path is
    // not in the map yet: the file, or the folder's own visible files (not
    // those of its sub-folders). Nothing is reported for a file left out.
    static void CollectFileAttributes(Map& entries, const IFile* file);
    static void CollectFileAttributes(Map& entries, const IFolder* folder);

private:
    mutable std::shared_mutex fLock;
    Map fEntries;
};

}  // namespace vemo
