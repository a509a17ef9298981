#pragma once
// A reference-counted list of bags, positions from 1. Each entry holds one
// reference; no operation stores a null bag.

#include <cstddef>
#include <cstdint>
#include <new>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VStream;
class VValueBag;

// The entries of a list: room for the first bag inside the list itself, so
// that a list of one bag, the most common kind, allocates no block for its
// entries. Grows as a vector does (may throw std::bad_alloc).
class _VBagList {
public:
    using iterator = VValueBag**;
    using const_iterator = VValueBag* const*;

    _VBagList() = default;
    ~_VBagList() { _FreeBlock(); }
    _VBagList(const _VBagList&) = delete;
    _VBagList& operator=(const _VBagList&) = delete;

    size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    VValueBag*& operator[](size_t i) { return fData[i]; }
    VValueBag* operator[](size_t i) const { return fData[i]; }
    iterator begin() { return fData; }
    iterator end() { return fData + fSize; }
    const_iterator begin() const { return fData; }
    const_iterator end() const { return fData + fSize; }

    void reserve(size_t count)
    {
        if (count > fCapacity)
            _Grow(count);
    }
    void push_back(VValueBag* bag)
    {
        if (fSize == fCapacity)
            _Grow(fCapacity * 2 + 2);
        fData[fSize++] = bag;
    }
    void insert(iterator position, VValueBag* bag)
    {
        const size_t index = static_cast<size_t>(position - fData);
        push_back(bag);
        for (size_t i = fSize - 1; i > index; --i)
            fData[i] = fData[i - 1];
        fData[index] = bag;
    }
    void erase(iterator position)
    {
        for (iterator p = position; p + 1 < end(); ++p)
            *p = *(p + 1);
        --fSize;
    }
    // Takes the other list's entries; the other list is left empty.
    void TakeFrom(_VBagList& other)
    {
        _FreeBlock();
        if (other.fData == &other.fFirst) {
            fFirst = other.fFirst;
            fData = &fFirst;
        } else {
            fData = other.fData;
        }
        fSize = other.fSize;
        fCapacity = other.fCapacity;
        other.fData = &other.fFirst;
        other.fSize = 0;
        other.fCapacity = 1;
    }

private:
    void _Grow(size_t capacity)
    {
        if (capacity > SIZE_MAX / sizeof(VValueBag*))
            throw std::bad_alloc();
        // From the process memory manager, as every raw block.
        auto** block = static_cast<VValueBag**>(VMemory::NewPtr(capacity * sizeof(VValueBag*), MakeOsType("bagl")));
        if (block == nullptr)
            throw std::bad_alloc();
        for (size_t i = 0; i < fSize; ++i)
            block[i] = fData[i];
        _FreeBlock();
        fData = block;
        fCapacity = capacity;
    }
    void _FreeBlock()
    {
        if (fData != &fFirst)
            VMemory::DisposePtr(fData);
        fData = &fFirst;
        fCapacity = 1;
    }

    VValueBag** fData = &fFirst;
    size_t fSize = 0;
    size_t fCapacity = 1;
    VValueBag* fFirst = nullptr;
};

class VBagArray : public VObject, public IRefCountable {
public:
    // Empty, with one reference for the creator.
    VBagArray() = default;
    // Deep: every bag copied.
    VBagArray(const VBagArray& other);
    VBagArray& operator=(const VBagArray&) = delete;

    int32 GetCount() const { return static_cast<int32>(fBags.size()); }
    // The bag at a position, or null outside 1..count (borrowed).
    VValueBag* GetNth(int32 position) const;
    // The bag at a position, retained; out of range a new empty bag.
    VValueBag* RetainNth(int32 position) const;
    // Appends the bag (retained); false for null or when memory runs out.
    bool AddTail(VValueBag* bag);
    // Inserts before the position (below 1: first; beyond the end: last).
    bool AddNth(VValueBag* bag, int32 position);
    // Replaces the bag at a position; nothing out of range or for null.
    void SetNth(VValueBag* bag, int32 position);
    // Releases the bag at a position and removes the entry.
    void DeleteNth(int32 position);
    // Removes the first entry holding the bag and releases it.
    void Delete(VValueBag* bag);
    // The first position holding the bag, or 0.
    int32 Find(const VValueBag* bag) const;
    // Releases every bag.
    void Destroy();

    // int32 count, then each bag's minimal form with indexes.
    VError WriteToStreamMinimal(VStream* stream) const;
    // Appends the bags read; nests at most `depthLeft` levels of elements.
    VError ReadFromStreamMinimal(VStream* stream, int32 depthLeft = 512);

    // The list as a JSON array of the bags' objects.
    VError _GetJSONString(VString& text, int32& indent, bool pretty, uint32 options) const;

protected:
    ~VBagArray() override;

private:
    friend class VValueBag;

    _VBagList fBags;
};

}  // namespace vemo
