#include "toolbox/values/VArrayBlob.h"

#include <cstring>

#include "toolbox/values/VArrayElements.h"
#include "toolbox/values/VBlobWithPtr.h"

namespace vemo {

namespace {

// A clone of a blob; null for a value of another kind.
VBlob* CloneBlob(const VValue& value)
{
    if (dynamic_cast<const VBlob*>(&value) == nullptr)
        return nullptr;
    VValue* clone = value.Clone();
    auto* blob = dynamic_cast<VBlob*>(clone);
    if (blob == nullptr)
        delete clone;
    return blob;
}

}  // namespace

VArrayBlob::VArrayBlob(int32 count) : VArrayValue(static_cast<int32>(sizeof(VBlob*)))
{
    if (count > 0)
        SetCount(count);
}

VArrayBlob::VArrayBlob(const VArrayBlob& other) : VArrayBlob(0)
{
    Copy(other);
}

VArrayBlob& VArrayBlob::operator=(const VArrayBlob& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

VArrayBlob::~VArrayBlob()
{
    DeleteElements(0, GetCount());
}

const VValueInfo* VArrayBlob::GetValueInfo() const
{
    return &sInfo;
}

VValue* VArrayBlob::Clone() const
{
    return new VArrayBlob(*this);
}

bool VArrayBlob::CanBeEvaluated() const
{
    return true;
}

ValueKind VArrayBlob::GetElemValueKind() const
{
    return VK_BLOB;
}

VBlob* VArrayBlob::_At(int32 slot) const
{
    VBlob* blob = nullptr;
    std::memcpy(&blob, _Data() + static_cast<size_t>(slot) * sizeof(VBlob*), sizeof blob);
    return blob;
}

void VArrayBlob::_Put(int32 slot, VBlob* blob)
{
    std::memcpy(_Data() + static_cast<size_t>(slot) * sizeof(VBlob*), &blob, sizeof blob);
}

void VArrayBlob::FromValue(const VValueSingle& value, int32 element)
{
    if (!ValidIndex(element))
        return;
    if (VBlob* existing = _At(element - 1))
        existing->FromValueSameKind(&value);
    else
        _Put(element - 1, CloneBlob(value));
}

void VArrayBlob::GetValue(VValueSingle& value, int32 element) const
{
    const VBlob* existing = ValidIndex(element) ? _At(element - 1) : nullptr;
    if (existing == nullptr)
        value.Clear();
    else
        value.FromValueSameKind(existing);
}

VValueSingle* VArrayBlob::CloneValue(int32 element) const
{
    auto* blob = new VBlobWithPtr;
    GetValue(*blob, element);
    return blob;
}

CompareResult VArrayBlob::CompareTo(const VValueSingle& other, bool /*diacritical*/, int32 element) const
{
    if (!ValidIndex(element))
        return CR_SMALLER;
    if (const VBlob* existing = _At(element - 1))
        return existing->CompareToSameKind(&other, false);
    return VBlobWithPtr().CompareToSameKind(&other, false);
}

int32 VArrayBlob::Find(const VValueSingle& /*value*/, int32 /*start*/, uint8 /*forward*/,
                       CompareMethod /*method*/) const
{
    return -1;
}

void VArrayBlob::SwapElements(uint8* data, int32 a, int32 b)
{
    arrays::SwapSlots<VBlob*>(data, a, b);
}

CompareResult VArrayBlob::CompareElements(uint8* data, int32 a, int32 b)
{
    const auto* x = arrays::LoadSlot<const VBlob*>(data, a);
    const auto* y = arrays::LoadSlot<const VBlob*>(data, b);
    if (x == nullptr)
        return y == nullptr ? CR_EQUAL : CR_SMALLER;
    if (y == nullptr)
        return CR_BIGGER;
    return x->CompareToSameKind(y, false);
}

bool VArrayBlob::Copy(const VArrayValue& source)
{
    if (&source == this)
        return true;
    if (!_CopyBlock(source))
        return false;
    // The copied pointers still belong to the source.
    for (int32 slot = 0; slot < GetCount(); ++slot) {
        if (const VBlob* blob = _At(slot))
            _Put(slot, CloneBlob(*blob));
    }
    return true;
}

void VArrayBlob::DeleteElements(int32 first, int32 n)
{
    if (first < 0 || n < 0 || _Data() == nullptr || static_cast<int64>(first) + n > GetCount())
        return;
    for (int32 slot = first; slot < first + n; ++slot) {
        delete _At(slot);
        _Put(slot, nullptr);
    }
}

VError VArrayBlob::WriteToStream(VStream* stream, int32 param) const
{
    const int32 count = GetCount();
    arrays::WriteHeader(stream, param, GetValueKind(), count);
    const VBlobWithPtr empty;
    for (int32 slot = 0; slot < count && stream->GetLastError() == VE_OK; ++slot) {
        const VBlob* blob = _At(slot);
        (blob != nullptr ? static_cast<const VValue*>(blob) : &empty)->WriteToStream(stream, 0);
    }
    return stream->GetLastError();
}

VError VArrayBlob::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 count = 0;
    VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    if (count < GetCount() && !SetCount(count))
        return VE_MEMORY_FULL;
    for (int32 slot = 0; slot < count; ++slot) {
        if (slot >= GetCount() && !SetCount(arrays::NextReadTarget(slot, count))) {
            SetCount(slot);
            return VE_MEMORY_FULL;
        }
        VBlob* blob = _At(slot);
        if (blob == nullptr) {
            blob = new VBlobWithPtr;
            _Put(slot, blob);
        }
        error = blob->ReadFromStream(stream, 0);
        if (error != VE_OK) {
            // Only the elements that arrived whole stay.
            SetCount(slot);
            return error;
        }
    }
    return stream->GetLastError();
}

}  // namespace vemo
