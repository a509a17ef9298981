/*
 * Binds a name to a root folder and answers whether a path lies inside that root and whether bytes
 * are left in the quota. Create checks its arguments before the constructor retains the root and
 * picks the cache of file times; the destructor may delete the root folder and then gives the
 * reference back. IsAuthorized puts the root and the asked path through the same resolving, so
 * that the two texts can be compared.
 */
#include "toolbox/files/VFileSystem.h"

#include <string>

#include "platform/FileQueries.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/mac/XMacFile.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemory.h"

namespace vemo {

namespace {

// The real path of a path: what exists resolved (a final link followed),
// the names that do not exist yet appended. Empty when nothing resolves.
std::string RealPathOf(const VFilePath& path)
{
    char* posix = XMacFile::AllocatePosixPathFromFilePath(path);
    if (posix == nullptr)
        return std::string();
    std::string text(posix);
    VMemory::DisposePtr(posix);
    // Trailing '/' are dropped so that "/data/" and "/data" come out alike; "/" itself stays.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (text.empty())
        return text;
    std::string real = platform::RealPath(text);
    if (!real.empty())
        return real;
    if (!platform::RealPathOfItem(text).empty())
        return std::string();  // a dangling link: where it leads is not known
    char buffer[XMacFile::kMaxPosixPathSize];
    if (!XMacFile::RealPath(text.c_str(), false, buffer, sizeof buffer))
        return std::string();
    real = buffer;
    while (real.size() > 1 && real.back() == '/')
        real.pop_back();
    return real;
}

}  // namespace

VFileSystem* VFileSystem::Create(const VString& name, IFolder* root, uint32 flags, uint64 quota, uint64 used,
                                 VError* outError)
{
    // A '/' in the name would end it early when ParsePathWithFileSystem splits a text. A null root
    // is reported with the same error.
    if (name.IsEmpty() || name.FindUniChar(u'/', 1, false) > 0 || root == nullptr) {
        auto* error = new VErrorBase(VE_FILE_SYSTEM_INVALID_NAME);
        error->SetString(VString("name"), name);
        _PushRetainedError(error);
        if (outError != nullptr)
            *outError = VE_FILE_SYSTEM_INVALID_NAME;
        return nullptr;
    }
    if (outError != nullptr)
        *outError = VE_OK;
    return new VFileSystem(name, root, flags, quota, used);
}

VFileSystem::VFileSystem(const VString& name, IFolder* root, uint32 flags, uint64 quota, uint64 used)
    : fName(name), fRoot(root), fQuota(quota), fFlags(flags), fAvailable(quota - used)
{
    fRoot->Retain();
    // The outer file system may have no cache of its own, so the test for an empty fCache follows
    // the attempt to share.
    if ((flags & kFileSystemAttributesCache) != 0) {
        if (const VFileSystem* outer = fRoot->GetFileSystem(); outer != nullptr)
            fCache = outer->fCache;
        if (!fCache)
            fCache.Adopt(new VFileAttributesCache());
    }
}

VFileSystem::~VFileSystem()
{
    if ((fFlags & kFileSystemDeleteRootOnClose) != 0) {
        if (const auto* folder = dynamic_cast<const VFolder*>(fRoot); folder != nullptr && folder->Exists()) {
            StErrorContextInstaller quiet(false, false);
            // Best effort: a destructor has no one to tell, and a root left
            // behind is only a leftover folder.
            (void)folder->Delete(true);
        }
    }
    fRoot->Release();
}

VFilePath VFileSystem::GetRoot() const
{
    return fRoot->GetPath();
}

VFolder* VFileSystem::RetainRootFolder() const
{
    return new VFolder(fRoot->GetPath(), const_cast<VFileSystem*>(this));
}

bool VFileSystem::IsAuthorized(const VFilePath& path) const
{
    if (!path.IsValid())
        return false;
    const std::string root = RealPathOf(fRoot->GetPath());
    const std::string real = RealPathOf(path);
    if (root.empty() || real.empty())
        return false;
    if (real == root)
        return true;
    // The added '/' keeps a root of "/data/app" from taking in "/data/application". For "/" it is
    // left out, since "//" would match none of the real paths.
    const std::string prefix = root == "/" ? root : root + "/";
    return real.compare(0, prefix.size(), prefix) == 0;
}

VError VFileSystem::Request(uint64 size)
{
    if ((fFlags & kFileSystemQuota) == 0)
        return VE_FILE_SYSTEM_NO_QUOTA_ACCOUNTING;
    if (fQuota == 0)
        return VE_OK;
    // With 700 bytes available, a request for 800 is refused and 700 stay; one for 200 leaves 500.
    if (size > fAvailable)
        return VE_FILE_SYSTEM_QUOTA_EXCEEDED;
    fAvailable -= size;
    return VE_OK;
}

VError VFileSystem::Relinquish(uint64 size)
{
    if ((fFlags & kFileSystemQuota) == 0)
        return VE_FILE_SYSTEM_NO_QUOTA_ACCOUNTING;
    // With a quota of 0 Request took nothing, so nothing is added back.
    if (fQuota != 0)
        fAvailable += size;
    return VE_OK;
}

}  // namespace vemo
