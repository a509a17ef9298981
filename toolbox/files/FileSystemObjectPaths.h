#pragma once
// The path queries VFile and VFolder answer alike: each holds a VFilePath and
// the POSIX form its platform half keeps, and both give the same texts, the
// same parent folder and the same URLs from them.

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VFolder;

namespace file_system_object {

// Style 0 the native path, 1 `posixPath`; any other style clears out.
void GetPlatformPath(const VFilePath& path, const char* posixPath, VString& out, FilePathStyle style);
// Off any named file system: the POSIX path.
VString GetPathWithFileSystem(const char* posixPath);
// The folder holding `path`, one reference for the caller; null without one.
VFolder* RetainParentFolder(const VFilePath& path);
// The absolute URL of `path`.
VError GetURL(const VFilePath& path, VString& out, bool encoded);
// The URL of `path` without the base folder's URL in front when it begins so.
VError GetRelativeURL(const VFilePath& path, const VFolder* base, VString& out, bool encoded);

}  // namespace file_system_object

}  // namespace vemo
