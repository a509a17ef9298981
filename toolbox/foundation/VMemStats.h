#pragma once
// Statistics of the toolbox heaps, filled by the memory manager
// (VCppMemMgr::GetStatistics): counters, per-class, per-tag and per-size
// tables, and a map of the heaps' layout. The manager resets the counters
// before each fill; the tables and the layout add up over fills.

#include <map>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VStream;

// Blocks counted under one class or one tag.
struct VObjectInfo {
    int32 fCount = 0;
    uint64 fSize = 0;
};

// Blocks of one size, in use and free.
struct VBlockCountInfo {
    int32 fUsed = 0;
    int32 fFree = 0;
};

// Pages of one block size, full and with room.
struct VPageCountInfo {
    int32 fFull = 0;
    int32 fPartial = 0;
};

// One record of the layout map, in heap, chunk and block order:
// - a chunk: {address of its first block, -2, heap index};
// - a free block or the uncarved rest of a chunk: {size, 0, 0};
// - a page of small blocks: {size, slot size, slots in use};
// - another block in use: {size, -1, 0}.
struct VMemLayoutRecord {
    uint64 fValue = 0;
    int16 fFirst = 0;
    int16 fSecond = 0;
};

class VMemStats {
public:
    // Sets the counters to 0; the tables and the layout stay as they are.
    void Clear();
    // Nothing: the statistics are written with DumpToStream.
    void Dump();
    // Writes the memory figures, the objects by class and the blocks by tag
    // as text. Always 0.
    VError DumpToStream(VStream* stream);

    // Counts one block in use (`size` bytes) under its class when it holds an
    // object whose class can be found through its virtual table, else under
    // its tag. Used while the heaps fill the record.
    void AddUsedBlock(const void* user, uint64 size, bool isObject, OsType tag);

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

    std::map<const std::type_info*, VObjectInfo> fObjectsByClass;
    std::map<int32, VObjectInfo> fBlocksByTag;
    std::map<uint64, VBlockCountInfo> fSmallBlocksBySize;
    std::map<uint64, VPageCountInfo> fPagesBySize;
    std::map<uint64, VBlockCountInfo> fOtherBlocksBySize;
    std::vector<VMemLayoutRecord> fLayout;
    // The class of each virtual table met while counting objects (null when
    // it could not be found).
    std::unordered_map<const void*, const std::type_info*> fClassByVTable;

private:
    const std::type_info* _FindClass(const void* object);
};

}  // namespace vemo
