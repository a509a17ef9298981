/*
 * Gives small blocks pages of equal slots and keeps, per size class, a doubly linked list of the
 * pages that still have room. A new page enters at the head of its list before its first slot is
 * taken; a full page leaves the list and can be linked again later. The heap's used-byte count is
 * adjusted around both page creation and page release, so that slots rather than whole pages are
 * counted.
 */
#include "toolbox/foundation/VMemThreadImpl.h"

#include "toolbox/foundation/VMemCppImpl.h"

namespace vemo {

void* VMemThreadImpl::_MallocInNewPage(int32 sizeClass, size_t slotSize, bool isObject, OsType tag)
{
    const size_t pageSize = GetPageSize(slotSize);
    void* memory = fHeap->_MallocLarge(pageSize, true, isObject, 0);
    if (memory == nullptr)
        return nullptr;
    // The page header is built inside the block itself. For 16-byte slots the page has 8168 bytes
    // and (8168 - 56) / 16 = 507 slots, so 8112 bytes are taken off the count below.
    auto* page = new (memory) VPageAllocationImpl(this, pageSize, slotSize);
    // The page block counts as in use only through its slots.
    fHeap->fUsedBytes -= static_cast<uint64>(page->fCapacity) * slotSize;
    page->fNext = fPages[sizeClass];
    if (page->fNext != nullptr)
        page->fNext->fPrevious = page;
    fPages[sizeClass] = page;
    return _TakeSlot(page, sizeClass, slotSize, isObject, tag);
}

void VMemThreadImpl::_FreeEmptyPage(VPageAllocationImpl* page)
{
    // The page block counted as in use only through its slots.
    fHeap->fUsedBytes += static_cast<uint64>(page->fCapacity) * static_cast<uint64>(page->fSlotSize);
    // Comes last because it frees the memory that holds fCapacity and fSlotSize, read just above.
    RemovePage(page);
}

int32 VMemThreadImpl::_ClassOfPage(const VPageAllocationImpl* page)
{
    // A slot size is the largest request of its class.
    size_t slotSize = 0;
    return GetStepFromSize(static_cast<size_t>(page->fSlotSize), slotSize);
}

bool VMemThreadImpl::_IsLinked(const VPageAllocationImpl* page) const
{
    // The head of a list has no previous page either, so only the comparison with fPages tells it
    // from an unlinked page.
    return page->fPrevious != nullptr || fPages[_ClassOfPage(page)] == page;
}

void VMemThreadImpl::MarkPageAsFull(VPageAllocationImpl* page)
{
    if (page->fPrevious != nullptr) {
        page->fPrevious->fNext = page->fNext;
    } else {
        // A page in no list also gets here; it is not the head and its links are null, so nothing
        // changes. RemovePage relies on this for full pages.
        VPageAllocationImpl*& head = fPages[_ClassOfPage(page)];
        if (head == page)
            head = page->fNext;
    }
    if (page->fNext != nullptr)
        page->fNext->fPrevious = page->fPrevious;
    // Cleared links are what lets _IsLinked report the page as unlinked afterwards.
    page->fNext = nullptr;
    page->fPrevious = nullptr;
}

void VMemThreadImpl::MarkPageAsNotFull(VPageAllocationImpl* page)
{
    if (_IsLinked(page))
        return;
    VPageAllocationImpl*& head = fPages[_ClassOfPage(page)];
    page->fNext = head;
    page->fPrevious = nullptr;
    if (head != nullptr)
        head->fPrevious = page;
    head = page;
}

void VMemThreadImpl::RemovePage(VPageAllocationImpl* page)
{
    MarkPageAsFull(page);
    fHeap->_FreeLarge(memheap::LargeBlock::FromUser(page));
}

bool VMemThreadImpl::Check() const
{
    for (int32 sizeClass = 0; sizeClass < kClassCount; ++sizeClass) {
        const VPageAllocationImpl* first = fPages[sizeClass];
        if (first == nullptr)
            continue;
        // Looking only at higher classes compares each pair of heads once.
        for (int32 higher = sizeClass + 1; higher < kClassCount; ++higher)
            if (fPages[higher] == first)
                return false;
        for (const VPageAllocationImpl* page = first; page != nullptr; page = page->fNext)
            if (!page->Check())
                return false;
    }
    return true;
}

}  // namespace vemo
