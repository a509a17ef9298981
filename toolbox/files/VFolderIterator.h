#pragma once
// Lists a folder's sub-folders; never files.

#include "toolbox/files/VFSObjectIterator.h"

namespace vemo {

class VFolderIterator : public VFSObjectIterator<VFolder> {
public:
    VFolderIterator(const VFolder* folder, uint32 options)
        : VFSObjectIterator<VFolder>(folder, options & ~kIterateFiles)
    {
    }
};

}  // namespace vemo
