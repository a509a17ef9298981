#include "toolbox/values/VArrayString.h"

#include <algorithm>

#include "toolbox/foundation/VString.h"
#include "toolbox/values/VArrayElements.h"

namespace vemo {

VArrayString::VArrayString(int32 count) : VArrayValue(static_cast<int32>(sizeof(VString*)))
{
    if (count > 0)
        SetCount(count);
}

VArrayString::VArrayString(const VArrayString& other) : VArrayString(0)
{
    Copy(other);
}

VArrayString& VArrayString::operator=(const VArrayString& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

VArrayString::~VArrayString()
{
    DeleteElements(0, GetCount());
}

const VValueInfo* VArrayString::GetValueInfo() const
{
    return &sInfo;
}

VValue* VArrayString::Clone() const
{
    return new VArrayString(*this);
}

bool VArrayString::CanBeEvaluated() const
{
    return true;
}

ValueKind VArrayString::GetElemValueKind() const
{
    return VK_STRING;
}

VString* VArrayString::_At(int32 slot) const
{
    VString* text = nullptr;
    std::memcpy(&text, _Data() + static_cast<size_t>(slot) * sizeof(VString*), sizeof text);
    return text;
}

void VArrayString::_Put(int32 slot, VString* text)
{
    std::memcpy(_Data() + static_cast<size_t>(slot) * sizeof(VString*), &text, sizeof text);
}

void VArrayString::FromString(const VString& text, int32 element)
{
    if (!ValidIndex(element))
        return;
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
    text.FromValue(value);
    FromString(text, element);
}

void VArrayString::GetValue(VValueSingle& value, int32 element) const
{
    if (!ValidIndex(element)) {
        value.Clear();
        return;
    }
    const VString* existing = _At(element - 1);
    value.FromString(existing != nullptr ? *existing : VString());
}

VValueSingle* VArrayString::CloneValue(int32 element) const
{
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
    if (!arrays::IsKnownMethod(method))
        return start;
    auto passes = [&](const VString* element) {
        if (element == nullptr)
            return false;
        if (method == CM_EQUAL)
            return element->EqualToString(text, false);
        const CompareResult order = element->CompareToString(text, false);
        switch (method) {
            case CM_SMALLER:
                return order == CR_SMALLER;
            case CM_SMALLER_OR_EQUAL:
                return order == CR_SMALLER || order == CR_EQUAL;
            case CM_BIGGER:
                return order == CR_BIGGER;
            case CM_BIGGER_OR_EQUAL:
                return order == CR_BIGGER || order == CR_EQUAL;
            default:
                return false;
        }
    };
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

void VArrayString::SwapElements(uint8* data, int32 a, int32 b)
{
    arrays::SwapSlots<VString*>(data, a, b);
}

CompareResult VArrayString::CompareElements(uint8* data, int32 a, int32 b)
{
    const auto* x = arrays::LoadSlot<const VString*>(data, a);
    const auto* y = arrays::LoadSlot<const VString*>(data, b);
    if (x == nullptr)
        return y == nullptr ? CR_EQUAL : CR_SMALLER;
    if (y == nullptr)
        return CR_BIGGER;
    return x->CompareToString(*y, true);
}

bool VArrayString::Copy(const VArrayValue& source)
{
    if (&source == this)
        return true;
    if (!_CopyBlock(source))
        return false;
    // The copied pointers still belong to the source: replace each by a
    // string of this array's own.
    for (int32 slot = 0; slot < GetCount(); ++slot) {
        if (const VString* text = _At(slot))
            _Put(slot, text->Clone());
    }
    return true;
}

void VArrayString::DeleteElements(int32 first, int32 n)
{
    if (first < 0 || n < 0 || _Data() == nullptr || static_cast<int64>(first) + n > GetCount())
        return;
    for (int32 slot = first; slot < first + n; ++slot) {
        delete _At(slot);
        _Put(slot, nullptr);
    }
}

VError VArrayString::WriteToStream(VStream* stream, int32 param) const
{
    const int32 count = GetCount();
    arrays::WriteHeader(stream, param, GetValueKind(), count);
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
    VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    if (count < GetCount() && !SetCount(count))
        return VE_MEMORY_FULL;
    // The slots grow with the elements that arrive; a slot that already
    // holds a string reads into it.
    for (int32 slot = 0; slot < count; ++slot) {
        if (slot >= GetCount() && !SetCount(arrays::NextReadTarget(slot, count))) {
            SetCount(slot);
            return VE_MEMORY_FULL;
        }
        int32 marker = 0;
        error = scalar::ReadNumber<int32>(stream, marker);
        if (error == VE_OK) {
            if (marker == arrays::kStringMarker) {
                VString* text = _At(slot);
                if (text == nullptr) {
                    text = new VString;
                    _Put(slot, text);
                }
                error = text->ReadFromStream(stream, 0);
            } else {
                delete _At(slot);
                _Put(slot, nullptr);
            }
        }
        if (error != VE_OK) {
            // Only the elements that arrived whole stay.
            SetCount(slot);
            return error;
        }
    }
    return stream->GetLastError();
}

}  // namespace vemo
