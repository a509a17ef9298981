#pragma once
// The path queries VFile and VFolder answer alike: each holds a VFilePath and
// the POSIX form its platform half keeps, and both give the same texts, the
// same parent folder and the same URLs from them.

#include <string>

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VFileSystem;
class VFolder;

namespace file_system_object {

// Style 0 the native path, 1 `posixPath`; any other style clears out.
void GetPlatformPath(const VFilePath& path, const char* posixPath, VString& out, FilePathStyle style);
// "/", the file system's name, "/" and the POSIX path below its root when
// `path` lies inside the root of `fileSystem`; otherwise `posixPath`.
VString GetPathWithFileSystem(const VFilePath& path, const char* posixPath, const VFileSystem* fileSystem);
// The folder holding `path`, one reference for the caller; null without one.
// It is on `fileSystem` when that authorizes it; otherwise on none, or null
// with `sandboxed` and a file system.
VFolder* RetainParentFolder(const VFilePath& path, VFileSystem* fileSystem, bool sandboxed);
// `fileSystem` when it authorizes `path`, else null: what a file or folder
// made at `path` from an object on `fileSystem` keeps.
VFileSystem* FileSystemFor(const VFilePath& path, VFileSystem* fileSystem);
// The absolute URL of `path`.
VError GetURL(const VFilePath& path, VString& out, bool encoded);
// The URL of `path` without the base folder's URL in front when it begins so.
VError GetRelativeURL(const VFilePath& path, const VFolder* base, VString& out, bool encoded);
// The POSIX path of the item, in UTF-8 and without a final '/': the name the
// system calls take, which for a link is the link itself.
std::string PosixItemPath(const VFilePath& path);

}  // namespace file_system_object

}  // namespace vemo
