#pragma once
// A folder seen through its interface: relative folders and files, its
// listings and its walks. VFolder implements every slot with the folder
// iterators.

#include <functional>
#include <vector>

#include "toolbox/files/IFileSystemObject.h"
#include "toolbox/foundation/VRefPtr.h"

namespace vemo {

class IFile;
class IFileAttributeAccessor;

class IFolder : public IFileSystemObject {
public:
    // The callbacks of the walks: false stops the walk. The accessor gives
    // the current item's times.
    using FileCallback = std::function<bool(IFile*, IFileAttributeAccessor*)>;
    using FolderCallback = std::function<bool(IFolder*, IFileAttributeAccessor*)>;

    // The folder at a path relative to this one (a text that does not end
    // with the style's separator gets one), one reference for the caller;
    // on `fileSystem`, or this folder's own without one. Null when the path
    // is no folder path or the file system refuses it.
    virtual IFolder* RetainRelativeFolder(const VString& relativePath, FilePathStyle style,
                                          VFileSystem* fileSystem) const = 0;
    // Appends the folder's files and sub-folders (either vector may be
    // null), invisible items with `withInvisible`.
    virtual void GetElements(std::vector<VRefPtr<IFile>>* files, std::vector<VRefPtr<IFolder>>* folders,
                             bool withInvisible) const = 0;
    // Calls the callback once per file (with option bit 1 and 0x02 also in
    // the sub-folders); false when a callback answered false.
    virtual bool IterateFiles(const FileCallback& callback, uint32 options) const = 0;
    // The same for sub-folders (with option bit 1 each before its own).
    virtual bool IterateFolders(const FolderCallback& callback, uint32 options) const = 0;
    // The file at a path relative to this folder, one reference for the
    // caller; null when it is no file path or the file system refuses it.
    virtual IFile* _RetainRelativeIFile(const VString& relativePath, FilePathStyle style) const = 0;

    // The folder's name without its extension.
    void GetNameWithoutExtension(VString& out) const override;
    // Whether both paths name the same folder (case and diacritics ignored);
    // false for null.
    bool IsSameFolder(const IFolder* other) const;
};

}  // namespace vemo
