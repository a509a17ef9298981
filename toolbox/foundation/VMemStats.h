#pragma once
// Statistics of the toolbox heaps, filled by the memory manager. The counters
// are here; the per-class, per-tag and per-size tables and the heap layout
// come with the heaps' diagnostics.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VMemStats {
public:
    // Sets the counters to 0.
    void Clear();

    uint64 fFreeMem = 0;
    uint64 fUsedMem = 0;
    int32 fNbPages = 0;
    int32 fNbObjects = 0;
    int32 fNbSmallBlocks = 0;
    int32 fNbFreeSmallBlocks = 0;
    int32 fNbUsedSmallBlocks = 0;
    int32 fNbBigBlocks = 0;
    int32 fNbFreeBigBlocks = 0;
    int32 fNbUsedBigBlocks = 0;
    uint64 fBiggestBlock = 0;
    uint64 fBiggestFreeBlock = 0;
};

}  // namespace vemo
