#pragma once
// Lists a folder's files or sub-folders one at a time as new VFile or
// VFolder objects, in the order the folder gives them. The iterator stands
// on its first item once made, on each item until advanced, and is at its
// end when its current item is null; a folder that cannot be read lists
// nothing, without an error.
//
// Options: kIterateFolders, kIterateFiles (regular files and symbolic links,
// a link counting as a file unless resolved), kIterateInvisible (names that
// begin with '.'), kIterateResolveLinks (a link is delivered as its target's
// real path; a dangling link, or one leading to a folder that holds the
// listed one, is not delivered). Other bits are ignored.
//
// The items are made on the listed folder's named file system, and on one
// only what lies inside the file system's root (by real paths: a link
// leading out of the root is not delivered).

#include <memory>
#include <type_traits>
#include <string>

#include "platform/FileQueries.h"
#include "platform/FolderTree.h"
#include "toolbox/files/IFileAttributeAccessor.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileSystem.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/mac/XMacFile.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

inline constexpr uint32 kIterateFolders = 0x02;
inline constexpr uint32 kIterateFiles = 0x04;
inline constexpr uint32 kIterateInvisible = 0x08;
inline constexpr uint32 kIterateResolveLinks = 0x10;

template <class T>
class VFSObjectIterator : public VObject, public IFileAttributeAccessor {
public:
    VFSObjectIterator(const VFolder* folder, uint32 options) : fOptions(options)
    {
        if (folder == nullptr)
            return;
        fFolder = folder;
        fFolder->Retain();
        fFileSystem = folder->GetFileSystem();
        platform::FolderListing listing;
        listing.folders = kListsFolders && (options & kIterateFolders) != 0;
        listing.files = !kListsFolders && (options & kIterateFiles) != 0;
        listing.invisible = (options & kIterateInvisible) != 0;
        listing.resolveLinks = (options & kIterateResolveLinks) != 0;
        if (fFileSystem != nullptr) {
            fRoot = fFileSystem->GetRoot();
            if (char* root = XMacFile::AllocatePosixPathFromFilePath(fRoot)) {
                listing.confinedTo = platform::RealPath(root);
                VMemory::DisposePtr(root);
            }
            if (!listing.confinedTo.empty() && listing.confinedTo.back() != '/')
                listing.confinedTo += '/';
        }
        fReader = std::make_unique<platform::FolderReader>(folder->GetImpl().GetPosixPath(), listing);
        if (!fReader->IsOpen()) {
            fReader.reset();
            return;
        }
        XMacFile::GetFilePathFromPosixPath(fReader->RealFolderPath().c_str(), true, fFolderPath);
        Next();
    }
    ~VFSObjectIterator() override
    {
        if (fCurrent != nullptr)
            fCurrent->Release();
        if (fFolder != nullptr)
            fFolder->Release();
    }
    VFSObjectIterator(const VFSObjectIterator&) = delete;
    VFSObjectIterator& operator=(const VFSObjectIterator&) = delete;

    // The item the iterator stands on, owned by the iterator; null at the end.
    T* Current() const { return fCurrent; }
    T* operator->() const { return fCurrent; }
    bool IsValid() const { return fCurrent != nullptr; }
    // The items delivered so far (1 on the first).
    int32 GetIndex() const { return fIndex; }
    uint32 GetOptions() const { return fOptions; }

    // Moves to the next item.
    void Next()
    {
        if (fReader == nullptr)
            return;
        if (fCurrent != nullptr) {
            fCurrent->Release();
            fCurrent = nullptr;
        }
        platform::FolderEntry entry;
        while (fReader->Next(entry)) {
            VFilePath path;
            if (entry.resolved) {
                XMacFile::GetFilePathFromPosixPath(entry.path.c_str(), entry.folder, path);
            } else {
                VString name(entry.name.c_str());
                name.Compose();
                if (entry.folder)
                    name.AppendUniChar(u'/');
                path.FromRelativePath(fFolderPath, name, FPS_POSIX);
            }
            if (!(kListsFolders ? path.IsFolder() : path.IsFile()))
                continue;
            // A root whose real path is unknown: confined by the paths.
            if (fFileSystem != nullptr && fReader->Listing().confinedTo.empty() && !path.IsChildOf(fRoot))
                continue;
            if (entry.folder)
                entry.path += '/';
            fCurrent = new T(entry.path.c_str(), path, fFileSystem);
            ++fIndex;
            return;
        }
        fReader.reset();
    }
    VFSObjectIterator& operator++()
    {
        Next();
        return *this;
    }

    VError GetTime(VTime* modified, VTime* created, VTime* accessed) override
    {
        return fCurrent != nullptr ? fCurrent->GetTimeAttributes(modified, created, accessed) : VE_INVALID_PARAMETER;
    }

private:
    static constexpr bool kListsFolders = std::is_same_v<T, VFolder>;

    const VFolder* fFolder = nullptr;
    VFileSystem* fFileSystem = nullptr;  // the folder's, held by it
    VFilePath fRoot;
    T* fCurrent = nullptr;
    int32 fIndex = 0;
    uint32 fOptions = 0;
    std::unique_ptr<platform::FolderReader> fReader;
    VFilePath fFolderPath;
};

}  // namespace vemo
