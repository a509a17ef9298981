#pragma once
// The file layer's system calls: opening with advisory locks, positioned
// reads and writes, sizes, creation, removal and renaming. Every call
// answers 0 or the errno value, Linux's own number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vemo::platform {

// How a file is opened.
struct OpenFileRequest {
    bool write = false;   // read and write, else read only
    int lock = 0;         // 0 none, 1 exclusive, 2 shared: taken without waiting
    bool create = false;  // a missing file is made (mode 0644)
    bool truncate = false;
    bool followLinks = false;   // else a symbolic link at the path is refused (ELOOP)
    bool readAhead = false;     // sequential reading expected
    bool noCache = false;       // the pages read are not kept
    bool resourceFork = false;  // Linux files have no resource fork: ENOTSUP
};
// On success `fd` holds the descriptor; a lock held elsewhere gives EACCES
// at once, as a refused permission.
int OpenFile(const char* path, const OpenFileRequest& request, int& fd);
void CloseFile(int fd);

// One positioned transfer of at most `count` bytes (EINTR retried); `done`
// receives the bytes moved, 0 at the end of the file; a write that moves
// nothing gives EINVAL.
int ReadFileAt(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t& done);
int WriteFileAt(int fd, const void* data, std::size_t count, std::int64_t offset, std::size_t& done);
int FileSizeOf(int fd, std::int64_t& size);
int SetFileSize(int fd, std::int64_t size);
int SyncFile(int fd);

// Makes an empty file that must not exist yet, with the permission bits
// `mode`; with `replace`, whatever is at the path is removed first.
int CreateEmptyFile(const char* path, bool replace, std::uint32_t mode);

// What a path names; a final link is looked at itself unless followLinks.
struct ItemStatus {
    bool regularFile = false;
    bool folder = false;
    bool symbolicLink = false;
    std::int64_t size = 0;
    std::uint32_t permissions = 0;  // the mode's 07777 bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};
int ReadItemStatus(const char* path, bool followLinks, ItemStatus& status);

// Removes a file or a symbolic link (the link itself).
int RemoveFile(const char* path);
// Renames without ever replacing: an item at `to` gives EEXIST. Where the
// file system cannot rename so, a hard link and an unlink stand in, which
// refuse an existing target just the same.
int RenameNoReplace(const char* from, const char* to);

// Renames, replacing an item at `to` at once (the old one stays until the
// new name is in place).
int RenameReplacing(const char* from, const char* to);

// Copies a file, or a symbolic link as a link, with its permission bits and
// modification time. Without `replace` an item at `to` gives EEXIST; with it
// the copy is written beside `to` and renamed over it once complete, so the
// old item is never lost for a failed copy. A failed copy leaves nothing.
int CopyFileItem(const char* from, const char* to, bool replace);
// Moves a file or a link: a rename (replacing only with `replace`); across
// file systems a copy as above, then the source is removed.
int MoveFileItem(const char* from, const char* to, bool replace);

// Sets the permission bits; without followLinks a symbolic link itself is
// asked, which Linux refuses (EOPNOTSUPP).
int SetPermissions(const char* path, std::uint32_t mode, bool followLinks);
// The effective user and groups of the process (its effective group first).
std::uint32_t EffectiveUser();
std::vector<std::uint32_t> EffectiveGroups();

// A time as seconds and nanoseconds since 1970 UTC.
struct FileTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
};
struct FileTimes {
    FileTime modified;
    FileTime accessed;
    FileTime created;
    bool hasCreated = false;  // the file system records births
};
int ReadFileTimes(const char* path, bool followLinks, FileTimes& times);
// Sets the times given (null: left); a symbolic link itself is changed.
// Linux keeps the creation time to itself: it cannot be set.
int SetFileTimes(const char* path, const FileTime* modified, const FileTime* accessed);

// Puts a symbolic link holding `target` at `path`, replacing what is there
// only once the new link exists (made beside, then renamed over it).
int ReplaceWithSymbolicLink(const char* target, const char* path);
// The text a symbolic link holds.
int ReadSymbolicLink(const char* path, std::string& target);

// Linux file systems keep no hidden-extension flag: a file whose extension is
// hidden carries the extended attribute kExtensionHiddenAttribute (value
// "1"). Both calls act on the item itself, never on a link's target (Linux
// refuses user attributes on a link itself: EPERM); ENOTSUP where the file
// system keeps no user attributes.
inline constexpr const char* kExtensionHiddenAttribute = "user.vemo.extension-hidden";
int SetExtensionHidden(const char* path, bool hidden);
// A file without the attribute, or on a file system without user
// attributes, shows its extension.
int ReadExtensionHidden(const char* path, bool& hidden);

// The immutable flag of a file (chattr +i): nothing may change or remove
// it. A symbolic link itself, or a file system without flags, has none.
int ReadImmutableFlag(const char* path, bool followLinks, bool& immutable);
// Sets or clears the flag (the administrator alone may); EOPNOTSUPP on a
// symbolic link itself or a file system without flags.
int SetImmutableFlag(const char* path, bool followLinks, bool immutable);

}  // namespace vemo::platform
