/*
 * Forwards raw block requests to the process memory manager, which is looked up anew on each call.
 * Without a manager, allocation and resizing give null, the size query gives 0 and disposal does
 * nothing.
 */
#include "toolbox/foundation/VMemory.h"

#include <cstring>

#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

void* VMemory::NewPtr(size_t size, OsType tag)
{
    VCppMemMgr* manager = VObject::GetMainMemMgr();
    return manager == nullptr ? nullptr : manager->Malloc(size, false, tag, -1);
}

void* VMemory::NewPtrClear(size_t size, OsType tag)
{
    void* block = NewPtr(size, tag);
    // Only the requested bytes are cleared, not any extra room the block may have.
    if (block != nullptr)
        std::memset(block, 0, size);
    return block;
}

void VMemory::DisposePtr(void* block)
{
    if (block == nullptr)
        return;
    // A block still held after the exit handler destroyed the manager is
    // left to the end of the process.
    if (VCppMemMgr* manager = VObject::GetMainMemMgr())
        manager->Free(block);
}

void* VMemory::SetPtrSize(void* block, size_t size)
{
    VCppMemMgr* manager = VObject::GetMainMemMgr();
    return manager == nullptr ? nullptr : manager->Realloc(block, size);
}

size_t VMemory::GetPtrSize(const void* block)
{
    VCppMemMgr* manager = VObject::GetMainMemMgr();
    // A null block has size 0 and never reaches the manager.
    return manager == nullptr || block == nullptr ? 0 : manager->GetPtrSize(block);
}

}  // namespace vemo
