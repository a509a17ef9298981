#pragma once
// The platform half of files: for now its static path functions, which turn
// paths into POSIX texts and back, convert full paths between the POSIX form
// and the native form with volume names, and resolve real paths.
//
// Linux has one tree: every POSIX full path lies on the volume "/", so the
// native form always starts with that volume's name, and the names after it
// are the POSIX names as given (links are not followed, so a path converts
// back to itself).

#include <cstddef>

#include "toolbox/foundation/VString.h"

namespace vemo {

class VFilePath;

class XMacFile {
public:
    // The longest POSIX path Linux hands out, its terminator included.
    static constexpr size_t kMaxPosixPathSize = 4096;

    // The path's POSIX text as a new NUL-terminated UTF-8 block from the
    // memory manager (free it with VMemory::DisposePtr); an empty text when
    // the path is invalid; null only when memory runs out.
    static char* AllocatePosixPathFromFilePath(const VFilePath& path);
    static char* AllocatePosixPathFromString(const VString& text);
    // The path of a UTF-8 POSIX text; `isFolder` adds a final '/'. Null gives
    // a cleared path.
    static void GetFilePathFromPosixPath(const char* posixPath, bool isFolder, VFilePath& out);
    // Whether the last name (a single final '/' ignored) begins with '.'.
    static bool PosixNameBeginsWithDot(const char* posixPath);
    // A POSIX full path in native form: the volume's name, then the names,
    // each after ':' (':' in a name written '/'), "." steps dropped, ".."
    // steps written as parent steps, repeated '/' read as one; a folder path
    // ends with ':'. False for a text that is not a full path. `pathExists`
    // changes nothing on Linux: no real path is needed to find the volume.
    static bool PosixFullPathToHFS(const char* posixPath, bool pathExists, VString& out);
    // A native full path in POSIX form: the volume's mount path (or '/' and
    // its name when no volume bears it, or nothing for an empty name), then
    // the names. True when the volume was found.
    static bool HFSFullPathToPosix(const VString& hfsPath, VString& out);
    // The name of the volume mounted at mountPath, read now from the mount
    // table (not the cached volume table), truncated to size - 1 bytes.
    static bool GetVolumeNameFromMountPath(const char* mountPath, char* outName, size_t size);
    // The real path of `path` into `out`: the folders above resolved, a final
    // link not followed, a final '/' kept. With `mustExist` false, the names
    // that do not exist are appended to the real path of what does. False
    // when nothing resolves or the result does not fit in `size` bytes.
    static bool RealPath(const char* path, bool mustExist, char* out, size_t size);
};

}  // namespace vemo
