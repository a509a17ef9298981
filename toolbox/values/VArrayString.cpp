/*
 * Holds optional texts: a slot is either a pointer to a string the array owns, or null. Callers
 * pass 1-based element numbers, which the methods check and turn into 0-based slots. The versions
 * that take or fill a general value go through the text methods or a temporary VString. An empty
 * slot reads as an empty text but is passed over by Find, and the stream methods preserve the
 * difference with a marker ahead of each slot.
 */
#include "toolbox/values/VArrayString.h"

#include <algorithm>

#include "toolbox/foundation/VString.h"
#include "toolbox/values/VArrayElements.h"

namespace vemo {

namespace arrays {

// A specialization has to be declared before the first use that would instantiate it, so this one
// stands ahead of the explicit instantiation below.
template <>
struct PointerElements<VArrayString> {
    static constexpr ValueKind kElemKind = VK_STRING;
    static VString* Clone(const VString& text) { return text.Clone(); }
    // With true, case and diacritics count, so "a" and "A" differ here, while Find passes false
    // and treats them as equal.
    static CompareResult Compare(const VString& a, const VString& b) { return a.CompareToString(b, true); }
};

}  // namespace arrays

// Pairs with the extern template declaration in the header: the template's members are generated
// here once instead of in each including source.
template class VArrayOfPointers<VArrayString, VString>;

void VArrayString::FromString(const VString& text, int32 element)
{
    if (!ValidIndex(element))
        return;
    // Writing into the existing string leaves the slot's pointer unchanged. Only an empty slot
    // needs a new object, and the clone belongs to the array.
    if (VString* existing = _At(element - 1))
        existing->FromString(text);
    else
        _Put(element - 1, text.Clone());
}

void VArrayString::GetString(VString& text, int32 element) const
{
    if (!ValidIndex(element)) {
        text.Clear();
        return;
    }
    if (const VString* existing = _At(element - 1))
        text.FromString(*existing);
    else
        text.FromString(VString());
}

void VArrayString::FromValue(const VValueSingle& value, int32 element)
{
    VString text;
    // The conversion comes first and the range check is left to FromString, so an element out of
    // range costs a conversion but changes nothing.
    text.FromValue(value);
    FromString(text, element);
}

void VArrayString::GetValue(VValueSingle& value, int32 element) const
{
    // Two cases are kept apart: an element out of range clears the value, an empty slot gives it
    // an empty text.
    if (!ValidIndex(element)) {
        value.Clear();
        return;
    }
    const VString* existing = _At(element - 1);
    value.FromString(existing != nullptr ? *existing : VString());
}

VValueSingle* VArrayString::CloneValue(int32 element) const
{
    // The result is a new string even for an element out of range, never null. The array keeps no
    // pointer to it, so the caller has to delete it.
    auto* text = new VString;
    GetValue(*text, element);
    return text;
}

CompareResult VArrayString::CompareTo(const VValueSingle& other, bool diacritical, int32 element) const
{
    if (!ValidIndex(element))
        return CR_SMALLER;
    VString text;
    other.GetString(text);
    const VString* existing = _At(element - 1);
    return existing != nullptr ? existing->CompareTo(text, diacritical) : VString().CompareTo(text, diacritical);
}

int32 VArrayString::Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const
{
    VString text;
    value.GetString(text);
    return Find(text, start, forward, method);
}

int32 VArrayString::Find(const VString& text, int32 start, uint8 forward, CompareMethod method) const
{
    const int32 count = GetCount();
    if (count <= 0 || start < 1 || start > count || _Data() == nullptr)
        return -1;
    // An unknown method accepts the start element without looking at its slot, even if that slot
    // is empty.
    if (!arrays::IsKnownMethod(method))
        return start;
    auto passes = [&](const VString* element) {
        if (element == nullptr)
            return false;
        if (method == CM_EQUAL)
            return element->EqualToString(text, false);
        const CompareResult order = element->CompareToString(text, false);
        switch (method) {
            case CM_SMALLER: return order == CR_SMALLER;
            case CM_SMALLER_OR_EQUAL: return order == CR_SMALLER || order == CR_EQUAL;
            case CM_BIGGER: return order == CR_BIGGER;
            case CM_BIGGER_OR_EQUAL: return order == CR_BIGGER || order == CR_EQUAL;
            default: return false;
        }
    };
    // The search does not wrap around: with 5 elements, a backward search from 3 visits 3, 2 and
    // 1, then gives -1.
    const int32 step = forward != 0 ? 1 : -1;
    for (int32 n = start; n >= 1 && n <= count; n += step) {
        if (passes(_At(n - 1)))
            return n;
    }
    return -1;
}

int32 VArrayString::QuickFind(const VString& text) const
{
    if (GetCount() <= 0 || _Data() == nullptr)
        return -1;
    const VString empty;
    int32 lo = 0;
    int32 hi = GetCount() - 1;
    while (lo <= hi) {
        const int32 mid = lo + (hi - lo) / 2;
        const VString* element = _At(mid);
        // The order is that of the text against the element, so CR_SMALLER continues in the lower
        // half. With 5 elements and a match in slot 3, mid is 2, then 3, and the result is element
        // 4. Among equal elements the one met first by halving is returned, not necessarily the
        // lowest.
        const CompareResult order = text.CompareTo(element != nullptr ? *element : empty, false);
        if (order == CR_SMALLER)
            hi = mid - 1;
        else if (order == CR_EQUAL)
            return mid + 1;
        else
            lo = mid + 1;
    }
    return -1;
}

VError VArrayString::WriteToStream(VStream* stream, int32 param) const
{
    const int32 count = GetCount();
    arrays::WriteHeader(stream, param, GetValueKind(), count);
    // The first stream error ends the loop, and the return below reports it.
    for (int32 slot = 0; slot < count && stream->GetLastError() == VE_OK; ++slot) {
        const VString* text = _At(slot);
        if (text != nullptr) {
            scalar::WriteNumber<int32>(stream, arrays::kStringMarker);
            text->WriteToStream(stream, 0);
        } else {
            scalar::WriteNumber<int32>(stream, arrays::kNullMarker);
        }
    }
    return stream->GetLastError();
}

VError VArrayString::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 count = 0;
    const VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    // A slot that already holds a string reads into it.
    return arrays::ReadSlots(*this, stream, count, [this, stream](int32 slot) {
        int32 marker = 0;
        const VError read = scalar::ReadNumber<int32>(stream, marker);
        if (read != VE_OK)
            return read;
        // Only the string marker leads to a text; any other number, not just the null marker,
        // empties the slot.
        if (marker == arrays::kStringMarker) {
            VString* text = _At(slot);
            if (text == nullptr) {
                // The new string enters its slot before it is read, so the array already owns it
                // if the read fails.
                text = new VString;
                _Put(slot, text);
            }
            return text->ReadFromStream(stream, 0);
        }
        // Deleting null is harmless. The slot must then be set to null, or it would keep a pointer
        // to the deleted string.
        delete _At(slot);
        _Put(slot, nullptr);
        return read;
    });
}

}  // namespace vemo
