#pragma once
// Raw blocks from the process memory manager.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VMemory {
public:
    VMemory() = delete;

    // Null when the block cannot be had.
    static void* NewPtr(size_t size, OsType tag);
    static void* NewPtrClear(size_t size, OsType tag);
    // Null is ignored.
    static void DisposePtr(void* block);
    // The block may move; null on failure, the old block then kept.
    static void* SetPtrSize(void* block, size_t size);
    static size_t GetPtrSize(const void* block);
};

}  // namespace vemo
