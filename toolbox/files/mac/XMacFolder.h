#pragma once
// The platform half of a folder: its POSIX path, made once from the owner's
// path, and the system calls on it. This is the part the minimal folder
// needs: existence and creation.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VFolder;

class XMacFolder {
public:
    XMacFolder() = default;
    // Takes a copy of a POSIX path the caller already has.
    explicit XMacFolder(const char* posixPath);
    XMacFolder(const XMacFolder&) = delete;
    XMacFolder& operator=(const XMacFolder&) = delete;
    ~XMacFolder();

    // Binds the owner; makes the POSIX path from its path unless one is held.
    void Init(VFolder* owner);

    const char* GetPosixPath() const { return fPosixPath != nullptr ? fPosixPath : ""; }
    // Whether a folder is at the path, links followed.
    bool Exists() const;
    // Makes the folder (mode 0755); 0 or the POSIX error form.
    VError Create() const;

private:
    VFolder* fOwner = nullptr;
    char* fPosixPath = nullptr;  // from the memory manager
};

}  // namespace vemo
