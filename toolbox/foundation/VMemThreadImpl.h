#pragma once
// The small-block allocator of a toolbox heap: requests of up to 8199 bytes
// (user size plus the 8-byte slot header) are served from pages, one size
// class per page, each page a large block of its heap. Each class keeps a
// list of its pages that still have room; a full page is in no list.

#include "toolbox/foundation/VPageAllocationImpl.h"

namespace vemo {

class VMemCppImpl;

class VMemThreadImpl {
public:
    static constexpr int32 kClassCount = 132;
    // Largest request (header included) that a slot serves.
    static constexpr size_t kLargestRequest = 8199;

    explicit VMemThreadImpl(VMemCppImpl* heap) : fHeap(heap) {}

    // A slot for a request of `request` bytes (user size plus the header).
    // This and Free are inline, defined in VMemCppImpl.h.
    inline void* Malloc(size_t request, bool isObject, OsType tag);

    // Frees a slot of one of this allocator's pages, freeing the page with
    // its last slot.
    inline void Free(VPageAllocationImpl* page, void* user);

    // The size class of a request (header included) and its slot size:
    // steps of 16 bytes up to 1024, of 64 up to 4096, of 256 above.
    static constexpr int32 GetStepFromSize(size_t request, size_t& slotSize)
    {
        return memheap::SmallSizeClass(request, slotSize);
    }
    // The page size for a slot size; with the large-block header the page
    // blocks take 8, 16, 64 or 128 KB.
    static constexpr size_t GetPageSize(size_t slotSize)
    {
        if (slotSize < 256)
            return 8168;
        if (slotSize < 1024)
            return 16360;
        if (slotSize < 4096)
            return 65512;
        return 131048;
    }

    // Unlinks a page from its class list.
    void MarkPageAsFull(VPageAllocationImpl* page);
    // Links a page first in its class list unless it is already linked.
    void MarkPageAsNotFull(VPageAllocationImpl* page);
    // Unlinks a page and frees its block.
    void RemovePage(VPageAllocationImpl* page);
    // Checks every listed page; fails when a class's first page heads a
    // higher class too.
    bool Check() const;

    VMemCppImpl* GetHeap() const { return fHeap; }
    VPageAllocationImpl* GetFirstPage(int32 sizeClass) const { return fPages[sizeClass]; }

private:
    inline void* _TakeSlot(VPageAllocationImpl* page, int32 sizeClass, size_t slotSize, bool isObject, OsType tag);
    // Unlinks a page that heads its class list and has just become full.
    inline void _UnlinkFirstPage(VPageAllocationImpl* page, int32 sizeClass);
    // Gives a page whose last slot was freed back to the heap.
    void _FreeEmptyPage(VPageAllocationImpl* page);
    void* _MallocInNewPage(int32 sizeClass, size_t slotSize, bool isObject, OsType tag);
    static int32 _ClassOfPage(const VPageAllocationImpl* page);
    bool _IsLinked(const VPageAllocationImpl* page) const;

    VMemCppImpl* fHeap;
    VPageAllocationImpl* fPages[kClassCount] = {};
};

}  // namespace vemo
