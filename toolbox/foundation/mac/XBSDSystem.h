#pragma once
// The part of the system queries shared with the other BSD-like systems: the
// search for an executable and symbolic links.

#include <string>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VFilePath;
class VString;

class XBSDSystem {
public:
    XBSDSystem() = delete;

    // A name holding "/" is resolved as a path (links, "." and ".." resolved);
    // any other name is looked for in each absolute folder of "PATH", in
    // order; empty and relative entries are skipped, so that nothing is ever
    // found through the current folder. Found: `path` is set to the file's
    // POSIX path (resolved for a path, as built for a "PATH" entry) and the
    // answer is true. Not found: `path` is cleared.
    static bool SearchExecutablePath(const VString& name, VFilePath& path);

    // Whether a POSIX path names a regular file the caller may execute: the
    // owner's execute bit when the effective user owns it, else the group's
    // when the effective group owns it, else the others'.
    static bool _IsExecutableFile(const std::string& posixPath);

    // symlink; 0 on success, else the "POSX" code of errno, also thrown.
    static VError CreateSymbolicLink(const char* target, const char* linkPath);
};

}  // namespace vemo
