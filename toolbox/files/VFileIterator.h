#pragma once
// Lists a folder's files (regular files and symbolic links); never folders.

#include "toolbox/files/VFSObjectIterator.h"

namespace vemo {

class VFileIterator : public VFSObjectIterator<VFile> {
public:
    VFileIterator(const VFolder* folder, uint32 options) : VFSObjectIterator<VFile>(folder, options & ~kIterateFolders)
    {
    }
};

}  // namespace vemo
