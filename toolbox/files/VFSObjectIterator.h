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
#include <string>
#include <type_traits>

#include "toolbox/files/IFileAttributeAccessor.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFileSystem.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

inline constexpr uint32 kIterateFolders = 0x02;
inline constexpr uint32 kIterateFiles = 0x04;
inline constexpr uint32 kIterateInvisible = 0x08;
inline constexpr uint32 kIterateResolveLinks = 0x10;

// The reading half of the iterators, the same for files and folders: walks
// the folder's entries and gives the path of each accepted item. The
// system's folder reader stays inside it.
class VFSObjectLister {
public:
    // Opens the folder for items of one kind (folders or files); a folder
    // that cannot be read gives nothing.
    VFSObjectLister(const VFolder& folder, uint32 options, bool listsFolders);
    ~VFSObjectLister();
    VFSObjectLister(const VFSObjectLister&) = delete;
    VFSObjectLister& operator=(const VFSObjectLister&) = delete;

    // The next accepted item: its path and its POSIX path (a folder's with
    // a final '/'); false at the end, and from then on.
    bool Next(VFilePath& path, std::string& posixPath);

private:
    struct Reader;

    bool fListsFolders;
    VFileSystem* fFileSystem;  // the folder's, held by it
    VFilePath fRoot;
    VFilePath fFolderPath;
    std::unique_ptr<Reader> fReader;  // null once at the end
};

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
        fLister = std::make_unique<VFSObjectLister>(*folder, options, kListsFolders);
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
        if (fLister == nullptr)
            return;
        if (fCurrent != nullptr) {
            fCurrent->Release();
            fCurrent = nullptr;
        }
        VFilePath path;
        std::string posixPath;
        if (!fLister->Next(path, posixPath)) {
            fLister.reset();
            return;
        }
        fCurrent = new T(posixPath.c_str(), path, fFileSystem);
        ++fIndex;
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
    T* fCurrent = nullptr;
    int32 fIndex = 0;
    uint32 fOptions = 0;
    std::unique_ptr<VFSObjectLister> fLister;  // null at the end
};

}  // namespace vemo
