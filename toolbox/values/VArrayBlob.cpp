/*
 * Implements an array whose slots each hold an owned blob or null. Storing reuses a blob already
 * in the slot and otherwise puts in a clone, while reading, comparing and writing treat a null
 * slot as an empty blob. The stream methods write and read the count and then leave each element's
 * form to the blob itself.
 */
#include "toolbox/values/VArrayBlob.h"

#include "toolbox/values/VArrayElements.h"
#include "toolbox/values/VBlobWithPtr.h"

namespace vemo {

namespace {

// A clone of a blob; null for a value of another kind.
VBlob* CloneBlob(const VValue& value)
{
    // Tested before cloning, so a value of another kind is never copied just to be thrown away.
    if (dynamic_cast<const VBlob*>(&value) == nullptr)
        return nullptr;
    VValue* clone = value.Clone();
    auto* blob = dynamic_cast<VBlob*>(clone);
    if (blob == nullptr)
        delete clone;
    return blob;
}

}  // namespace

namespace arrays {

// Stands ahead of the explicit instantiation below, because a specialization must be declared
// before anything instantiates the template for the same type.
template <>
struct PointerElements<VArrayBlob> {
    static constexpr ValueKind kElemKind = VK_BLOB;
    static VBlob* Clone(const VBlob& blob) { return CloneBlob(blob); }
    static CompareResult Compare(const VBlob& a, const VBlob& b) { return a.CompareToSameKind(&b, false); }
};

}  // namespace arrays

template class VArrayOfPointers<VArrayBlob, VBlob>;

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
    // The result is a new object even for an empty slot or an element out of range; the caller
    // owns it.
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

VError VArrayBlob::WriteToStream(VStream* stream, int32 param) const
{
    const int32 count = GetCount();
    arrays::WriteHeader(stream, param, GetValueKind(), count);
    // Stands in for null slots so that the number of elements written matches the count. Such a
    // slot therefore comes back from ReadFromStream as a blob, not as null.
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
    const VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    return arrays::ReadSlots(*this, stream, count, [this, stream](int32 slot) {
        VBlob* blob = _At(slot);
        if (blob == nullptr) {
            // Put into the slot before its bytes are read, so the array already owns the blob if
            // the read fails.
            blob = new VBlobWithPtr;
            _Put(slot, blob);
        }
        return blob->ReadFromStream(stream, 0);
    });
}

}  // namespace vemo
