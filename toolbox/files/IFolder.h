#pragma once
// A folder seen through its interface. The listing and walking operations
// join it with the folder iterators.

#include "toolbox/files/IFileSystemObject.h"

namespace vemo {

class IFolder : public IFileSystemObject {
public:
    // The folder's name without its extension.
    void GetNameWithoutExtension(VString& out) const override;
    // Whether both paths name the same folder (case and diacritics ignored);
    // false for null.
    bool IsSameFolder(const IFolder* other) const;
};

}  // namespace vemo
