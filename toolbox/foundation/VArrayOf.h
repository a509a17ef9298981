#pragma once
// Small arrays of plain elements (numbers, pointers) with 1-based positions,
// on the memory manager: VArrayOf, VArrayRetainedPtrOf (elements are
// reference-counted objects it releases) and VArrayIteratorOf.

#include <cstring>
#include <type_traits>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

template <class T>
class VArrayOf : public VObject {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved as bytes");

public:
    // `growBy` elements are added each time the array is full; a unique
    // array refuses a value it holds already; an owning one hands the
    // elements it removes to DoDeleteDataRange.
    explicit VArrayOf(int32 growBy = 10, bool unique = false, bool owning = false)
        : fGrowBy(growBy > 0 ? growBy : 1), fUnique(unique), fOwning(owning)
    {
    }
    ~VArrayOf() override
    {
        if (!fExternal && fData != nullptr)
            VMemory::DisposePtr(fData);
    }
    VArrayOf(const VArrayOf&) = delete;
    VArrayOf& operator=(const VArrayOf&) = delete;

    int32 GetCount() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }
    // The element at a position (1 .. count); a default value outside.
    T GetNth(int32 pos) const { return pos >= 1 && pos <= fCount ? fData[pos - 1] : T(); }
    T operator[](int32 pos) const { return GetNth(pos); }
    T GetFirst() const { return GetNth(1); }
    T GetLast() const { return GetNth(fCount); }
    void SetNth(T value, int32 pos)
    {
        if (pos >= 1 && pos <= fCount)
            fData[pos - 1] = value;
    }

    // The first position of the value, 0 when it is not there.
    int32 FindPos(T value) const
    {
        const T* found = DoFindData(fData, fData + fCount, value);
        return found == fData + fCount ? 0 : static_cast<int32>(found - fData) + 1;
    }

    // Inserts at a position clamped to 1 .. count + 1. False for a value a
    // unique array holds already, or when the array cannot grow (error
    // vemo 100 pushed).
    bool AddNth(T value, int32 pos)
    {
        if (fUnique && FindPos(value) != 0)
            return false;
        if (fCount == fCapacity && !_Grow())
            return false;
        pos = pos < 1 ? 1 : (pos > fCount + 1 ? fCount + 1 : pos);
        std::memmove(fData + pos, fData + pos - 1, static_cast<size_t>(fCount - pos + 1) * sizeof(T));
        fData[pos - 1] = value;
        ++fCount;
        return true;
    }
    bool AddTail(T value) { return AddNth(value, fCount + 1); }

    // Removes the elements at positions first .. last (clamped).
    void DeleteNth(int32 first, int32 last)
    {
        first = first < 1 ? 1 : first;
        last = last > fCount ? fCount : last;
        if (first > last)
            return;
        if (fOwning)
            DoDeleteDataRange(fData + first - 1, fData + last);
        std::memmove(fData + first - 1, fData + last, static_cast<size_t>(fCount - last) * sizeof(T));
        fCount -= last - first + 1;
    }
    void DeleteNth(int32 pos) { DeleteNth(pos, pos); }
    void DeleteAll() { DeleteNth(1, fCount); }

protected:
    // The first element of [first, last) equal to the value, or last.
    virtual const T* DoFindData(const T* first, const T* last, T value) const
    {
        for (const T* it = first; it != last; ++it) {
            if (*it == value)
                return it;
        }
        return last;
    }
    // Disposes of removed elements; plain elements need nothing.
    virtual void DoDeleteDataRange(T*, T*) {}

    bool IsOwning() const { return fOwning; }
    T* Data() { return fData; }

private:
    bool _Grow()
    {
        for (const int32 step : {fGrowBy, 1}) {
            const size_t bytes = static_cast<size_t>(fCount + step) * sizeof(T);
            T* block = static_cast<T*>(VMemory::NewPtr(bytes, MakeOsType("arr ")));
            if (block == nullptr)
                continue;
            if (fCount > 0)
                std::memcpy(block, fData, static_cast<size_t>(fCount) * sizeof(T));
            if (!fExternal && fData != nullptr)
                VMemory::DisposePtr(fData);
            fData = block;
            fCapacity = fCount + step;
            fExternal = false;
            return true;
        }
        _ThrowError(VE_MEMORY_FULL);
        return false;
    }

    T* fData = nullptr;
    int32 fCount = 0;
    int32 fCapacity = 0;
    int32 fGrowBy;
    bool fUnique;
    bool fOwning;
    bool fExternal = false;
};

// Elements are reference-counted objects: those removed are released, and
// all are released with the array when it owns them.
template <class T>
class VArrayRetainedPtrOf : public VArrayOf<T> {
public:
    explicit VArrayRetainedPtrOf(int32 growBy = 10, bool unique = false, bool owning = true)
        : VArrayOf<T>(growBy, unique, owning)
    {
    }
    ~VArrayRetainedPtrOf() override
    {
        if (this->IsOwning())
            this->DeleteAll();
    }

protected:
    void DoDeleteDataRange(T* first, T* last) override
    {
        for (T* it = first; it != last; ++it) {
            if (*it != nullptr)
                (*it)->Release();
        }
    }
};

// Walks an array: position -1 before the start, 0 past either end.
template <class T>
class VArrayIteratorOf : public VObject {
public:
    explicit VArrayIteratorOf(const VArrayOf<T>& array) : fArray(array) {}

    virtual T Next() { return fPos == -1 ? First() : _Move(fPos + 1); }
    virtual T Previous() { return fPos == -1 ? Last() : _Move(fPos - 1); }
    virtual T Current() const { return fPos == -1 ? fArray.GetFirst() : fArray.GetNth(fPos); }
    virtual T First() { return _Move(1); }
    virtual T Last() { return _Move(fArray.GetCount()); }
    virtual int32 SetPos(int32 pos)
    {
        fPos = pos == -1 ? -1 : (pos < 0 || pos > fArray.GetCount() ? 0 : pos);
        return fPos;
    }
    virtual int32 GetPos() const { return fPos; }

private:
    T _Move(int32 pos)
    {
        fPos = pos >= 1 && pos <= fArray.GetCount() ? pos : 0;
        return fArray.GetNth(fPos);
    }

    const VArrayOf<T>& fArray;
    int32 fPos = -1;
};

}  // namespace vemo
