/*
 * Loads and unloads one piece of code through XMacLibrary and answers lookups in it while it is
 * loaded. fLock is held across each load, unload and lookup, so an unload cannot run in the middle
 * of a lookup.
 */
#include "toolbox/tasks/VLibrary.h"

#include "toolbox/tasks/mac/XTaskMgrMutexImpl.h"

namespace vemo {

using StSectionLock = StLocker<VCriticalSection>;

VLibrary::VLibrary(const VFilePath& path) : fPath(path) {}

VLibrary::~VLibrary()
{
    Unload();
}

bool VLibrary::Load()
{
    StSectionLock lock(fLock);
    // A failed load leaves fLoaded false, so a later call tries again. Loads are not counted:
    // after two successful calls one Unload is enough to unload the code.
    if (!fLoaded && fImpl.Load(fPath))
        fLoaded = true;
    return fLoaded;
}

void VLibrary::Unload()
{
    StSectionLock lock(fLock);
    if (!fLoaded)
        return;
    fImpl.Unload();
    fLoaded = false;
    if (fResourceFile != nullptr)
        fResourceFile->Release();
    fResourceFile = nullptr;
    fResourceFileLookedUp = false;
}

void* VLibrary::GetProcAddress(const VString& name)
{
    StSectionLock lock(fLock);
    // The lock covers the search, not the use of the address, so the library must stay loaded
    // while the caller uses it.
    return fLoaded ? fImpl.GetProcAddress(name) : nullptr;
}

bool VLibrary::IsSameFile(const VFilePath& path) const
{
    StSectionLock lock(fLock);
    return fPath.GetPath().CompareToString(path.GetPath(), false) == CR_EQUAL;
}

VFolder* VLibrary::RetainFolder(BundleFolderKind kind) const
{
    StSectionLock lock(fLock);
    return fLoaded ? fImpl.RetainFolder(fPath, kind) : nullptr;
}

VFile* VLibrary::RetainExecutableFile() const
{
    StSectionLock lock(fLock);
    return fLoaded ? fImpl.RetainExecutableFile(fPath) : nullptr;
}

IRefCountable* VLibrary::RetainResourceFile()
{
    StSectionLock lock(fLock);
    if (!fLoaded)
        return fResourceFile;
    // The flag lets a null result be remembered, so the lookup is made once per load.
    if (!fResourceFileLookedUp) {
        fResourceFileLookedUp = true;
        fResourceFile = nullptr;  // no library has one here
    }
    if (fResourceFile != nullptr)
        fResourceFile->Retain();
    return fResourceFile;
}

}  // namespace vemo
