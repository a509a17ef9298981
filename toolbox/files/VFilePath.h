#pragma once
// A path in the toolbox's native form: the volume name, then each name
// preceded by ':' ("Root:usr:bin:ls"); a folder path ends with ':'. Names
// never hold ':' (a ':' of a POSIX name is written '/'). Linux has one tree:
// its one volume is "/", named kRootVolumeName.
//
// This is the part the system queries need so far: building from a POSIX
// full path, clearing, and the two texts out.

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

// How a path text is written: 0 native form, 1 POSIX form.
enum FilePathStyle : int32 {
    FPS_NATIVE = 0,
    FPS_POSIX = 1,
};

class VFilePath : public VObject {
public:
    // The name of the volume that holds "/".
    static constexpr const char* kRootVolumeName = "Root";

    // Empty and invalid.
    VFilePath() = default;
    VFilePath(const VString& fullPath, FilePathStyle style, bool unused = false);

    // Builds from a full path text. A POSIX text must begin with '/'; a
    // native one must not begin with ':'. Neither may hold a NUL. "." steps
    // are dropped and ".." steps remove the name before them; a step above
    // the volume leaves the path invalid.
    void FromFullPath(const VString& fullPath, FilePathStyle style, bool unused = false);
    // Empty text, invalid.
    void Clear();

    bool IsValid() const { return fValid; }
    bool IsFolder() const;
    bool IsFile() const { return fValid && !IsFolder(); }

    // The native text as stored, valid or not.
    void GetPath(VString& out) const { out = fPath; }
    const VString& GetPath() const { return fPath; }
    // The POSIX full path; empty when the path is invalid.
    void GetPosixPath(VString& out) const;

private:
    VString fPath;
    bool fValid = false;
};

}  // namespace vemo
