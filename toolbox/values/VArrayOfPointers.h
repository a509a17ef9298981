#pragma once
// The common body of the arrays whose slots hold pointers to elements the
// array owns (texts, blobs), or null for an empty slot. `Derived` is the
// named array class; `Element` the class of its elements. The array deletes
// its elements when they are removed and when it is destroyed, clones them
// when it is copied, and moves pointers when it sorts or scrambles.
//
// How an element is cloned and how two present elements are ordered, and
// the element value kind, are given by the element traits of the class
// (arrays::PointerElements<Derived>), which live with its source; that
// source also instantiates the template.

#include <cstring>

#include "toolbox/values/VArrayValue.h"

namespace vemo {

namespace arrays {

// Specialized by each pointer array's source: Clone(element) answers a new
// element owned by the caller, Compare(a, b) orders two present elements,
// kElemKind is the element value kind.
template <class Array>
struct PointerElements;

}  // namespace arrays

template <class Derived, class Element>
class VArrayOfPointers : public VArrayValue {
public:
    // `count` empty slots (none for a negative count).
    explicit VArrayOfPointers(int32 count = 0);
    VArrayOfPointers(const VArrayOfPointers& other);
    VArrayOfPointers& operator=(const VArrayOfPointers& other);
    ~VArrayOfPointers() override;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;
    ValueKind GetElemValueKind() const override;

    // Pointers are exchanged.
    void SwapElements(uint8* data, int32 a, int32 b) override;
    // Empty slots first; two elements by the order of their class.
    CompareResult CompareElements(uint8* data, int32 a, int32 b) override;

    // A deep copy: every element of the source is cloned.
    bool Copy(const VArrayValue& source) override;
    // Deletes the elements of slots first..first + n - 1 and empties them.
    void DeleteElements(int32 first, int32 n) override;

protected:
    Element* _At(int32 slot) const
    {
        Element* element = nullptr;
        std::memcpy(&element, _Data() + static_cast<size_t>(slot) * sizeof(Element*), sizeof element);
        return element;
    }
    void _Put(int32 slot, Element* element)
    {
        std::memcpy(_Data() + static_cast<size_t>(slot) * sizeof(Element*), &element, sizeof element);
    }
};

template <class Derived, class Element>
VArrayOfPointers<Derived, Element>::VArrayOfPointers(int32 count) : VArrayValue(static_cast<int32>(sizeof(Element*)))
{
    if (count > 0)
        SetCount(count);
}

template <class Derived, class Element>
VArrayOfPointers<Derived, Element>::VArrayOfPointers(const VArrayOfPointers& other) : VArrayOfPointers(0)
{
    Copy(other);
}

template <class Derived, class Element>
VArrayOfPointers<Derived, Element>& VArrayOfPointers<Derived, Element>::operator=(const VArrayOfPointers& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

template <class Derived, class Element>
VArrayOfPointers<Derived, Element>::~VArrayOfPointers()
{
    DeleteElements(0, GetCount());
}

template <class Derived, class Element>
const VValueInfo* VArrayOfPointers<Derived, Element>::GetValueInfo() const
{
    return &Derived::sInfo;
}

template <class Derived, class Element>
VValue* VArrayOfPointers<Derived, Element>::Clone() const
{
    return new Derived(static_cast<const Derived&>(*this));
}

template <class Derived, class Element>
bool VArrayOfPointers<Derived, Element>::CanBeEvaluated() const
{
    return true;
}

template <class Derived, class Element>
ValueKind VArrayOfPointers<Derived, Element>::GetElemValueKind() const
{
    return arrays::PointerElements<Derived>::kElemKind;
}

template <class Derived, class Element>
void VArrayOfPointers<Derived, Element>::SwapElements(uint8* data, int32 a, int32 b)
{
    Element** slots = reinterpret_cast<Element**>(data);
    Element* const kept = slots[a];
    slots[a] = slots[b];
    slots[b] = kept;
}

template <class Derived, class Element>
CompareResult VArrayOfPointers<Derived, Element>::CompareElements(uint8* data, int32 a, int32 b)
{
    const Element* x = nullptr;
    const Element* y = nullptr;
    std::memcpy(&x, data + static_cast<size_t>(a) * sizeof x, sizeof x);
    std::memcpy(&y, data + static_cast<size_t>(b) * sizeof y, sizeof y);
    if (x == nullptr)
        return y == nullptr ? CR_EQUAL : CR_SMALLER;
    if (y == nullptr)
        return CR_BIGGER;
    return arrays::PointerElements<Derived>::Compare(*x, *y);
}

template <class Derived, class Element>
bool VArrayOfPointers<Derived, Element>::Copy(const VArrayValue& source)
{
    if (&source == this)
        return true;
    if (!_CopyBlock(source))
        return false;
    // The copied pointers still belong to the source: replace each by an
    // element of this array's own.
    for (int32 slot = 0; slot < GetCount(); ++slot) {
        if (const Element* element = _At(slot))
            _Put(slot, arrays::PointerElements<Derived>::Clone(*element));
    }
    return true;
}

template <class Derived, class Element>
void VArrayOfPointers<Derived, Element>::DeleteElements(int32 first, int32 n)
{
    if (first < 0 || n < 0 || _Data() == nullptr || static_cast<int64>(first) + n > GetCount())
        return;
    for (int32 slot = first; slot < first + n; ++slot) {
        delete _At(slot);
        _Put(slot, nullptr);
    }
}

}  // namespace vemo
