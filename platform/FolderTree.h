#pragma once
// The folder layer's system calls: reading a folder's entries, copying and
// removing whole trees with descriptor-relative calls (openat, mkdirat,
// unlinkat), so that a walk never leaves the tree it started in through a
// path that changes under it. Every call answers 0 or the errno value,
// Linux's own number.

#include <cstdint>
#include <functional>
#include <string>

namespace vemo::platform {

// One entry of a folder listing.
struct FolderEntry {
    std::string name;
    // The entry's full path: the folder's real path and the name, or the
    // real path of a link's target when the link was resolved.
    std::string path;
    bool folder = false;
    bool regularFile = false;
    bool symbolicLink = false;  // the entry itself is a link (not resolved)
    bool resolved = false;      // a link was followed to its target
};

// What a listing delivers.
struct FolderListing {
    bool folders = false;
    bool files = false;         // regular files and symbolic links
    bool invisible = false;     // names that begin with '.'
    bool resolveLinks = false;  // a link is delivered as its target
    // When not empty, a real path every delivered entry must begin with.
    std::string confinedTo;
};

// Reads one folder's entries in the order the folder gives them. FIFOs,
// devices and sockets are never delivered; a link followed to a folder that
// holds the listed folder (an ancestor, or the folder itself) is not
// delivered either, so walks that follow links cannot circle.
class FolderReader {
public:
    FolderReader(const char* path, const FolderListing& listing);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Whether the folder could be opened.
    bool IsOpen() const { return fStream != nullptr; }
    // The folder's real path, with a final '/'.
    const std::string& RealFolderPath() const { return fRealPath; }
    const FolderListing& Listing() const { return fListing; }
    // The next accepted entry; false at the end.
    bool Next(FolderEntry& out);

private:
    void* fStream = nullptr;  // the DIR of the folder
    std::string fRealPath;
    FolderListing fListing;
};

// Whether a folder is at the path (links followed, or the item itself).
bool IsFolder(const char* path, bool followLinks);
// Whether the folder keeps the bundle layout: a regular file
// Contents/Info.plist inside it (links followed). Linux has no package bit
// and no registry of package extensions, so the layout decides.
bool IsPackageFolder(const char* path);
// Whether the folder's entries can be read: 0, or the errno value of opening
// it for listing (EACCES for a folder without read permission).
int CheckFolderListable(const char* path);
// Removes an empty folder.
int RemoveEmptyFolder(const char* path);
// The mode's 0777 bits, the owner and the group of what the path leads to.
int ReadFolderStatus(const char* path, std::uint32_t& permissions, std::uint32_t& owner, std::uint32_t& group);

// Copies the folder `from` and everything in it to `to`, which must not
// exist (EEXIST). Regular files are copied with copy_file_range, keeping
// their modes, times and extended attributes; symbolic links are copied as
// links; folders get their modes and times once their contents are in.
// FIFOs, devices and sockets cannot be copied (ENOTSUP). On any failure what
// was made at `to` is removed again, so `to` holds a whole copy or nothing.
int CopyTree(const char* from, const char* to);

// Removes the folder at `path` and everything in it; a symbolic link is
// removed itself, never followed. With `forced`, locked items are unlocked
// and the folders in the tree are given their owner's rights first, each
// through a descriptor of the item itself, so that nothing outside the tree
// is ever changed. With `leaveSpecialFiles`, FIFOs, sockets and devices are
// left where they are, so the folder that holds one is not removed and the
// removal ends there with ENOTEMPTY. Stops at the first item that cannot be
// removed.
int RemoveTree(const char* path, bool forced, bool leaveSpecialFiles = false);

// Renames `from` over `to`, exchanging the two items at once (both must
// exist); afterwards `from` names what `to` held.
int ExchangeItems(const char* from, const char* to);

// A test seam: when set, asked before each regular file that CopyTree
// copies, with the file's path; a non-zero answer fails the copy with that
// errno.
void SetCopyTreeFaultForTesting(std::function<int(const char* path)> fault);

}  // namespace vemo::platform
