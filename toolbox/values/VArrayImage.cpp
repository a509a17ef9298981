/*
 * Keeps an array of single values as a list of owned pointers, where null marks an empty entry.
 * Element numbers run from 1 and map to list index element - 1. The list length and the base's
 * count field must agree, because bounds checks and deletion go by the count while writing walks
 * the list. Stored values are clones and CloneValue hands out further clones, so the array shares
 * no element with its callers. Old elements are freed through DeleteElements before the list is
 * shortened, refilled or destroyed.
 */
#include "toolbox/values/VArrayImage.h"

#include <algorithm>
#include <new>

#include "toolbox/values/VArrayElements.h"

namespace vemo {

namespace {

constexpr ValueKind kPictureKind = 12;

// A clone of the value as a single value; null when it is none.
VValueSingle* CloneSingle(const VValueSingle& value)
{
    VValue* clone = value.Clone();
    if (clone == nullptr)
        return nullptr;
    VValueSingle* single = clone->IsVValueSingle();
    // A clone that is not a single value would have no owner once null is returned, so it is
    // deleted here.
    if (single == nullptr)
        delete clone;
    return single;
}

}  // namespace

VArrayImage::VArrayImage(int32 count) : VArrayValue(0)
{
    if (count > 0)
        SetCount(count);
}

VArrayImage::~VArrayImage()
{
    DeleteElements(1, GetCount());
}

const VValueInfo* VArrayImage::GetValueInfo() const
{
    return &sInfo;
}

ValueKind VArrayImage::GetElemValueKind() const
{
    return kPictureKind;
}

bool VArrayImage::SetCount(int32 n)
{
    const int32 newCount = std::max(n, 0);
    const int32 oldCount = GetCount();
    // Going from 5 entries to 3 calls DeleteElements(4, 2). This must come before the resize,
    // which drops pointers without deleting what they point to.
    if (newCount < oldCount)
        DeleteElements(newCount + 1, oldCount - newCount);
    try {
        fElements.resize(static_cast<size_t>(newCount), nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only once the resize has succeeded, so a failed growth leaves the old count with the old
    // list.
    _SetCountField(newCount);
    return true;
}

void VArrayImage::DeleteElements(int32 first, int32 n)
{
    const int32 count = GetCount();
    if (count == 0 || n < 1 || first < 1 || first > count)
        return;
    // The end is computed in 64 bits, so a huge n cannot overflow, and is then cut to the count.
    // With 3 elements, first 2 and n 5 give min(6, 3) = 3, and elements 2 and 3 go.
    const int32 last = static_cast<int32>(std::min<int64>(static_cast<int64>(first) + n - 1, count));
    for (int32 element = first; element <= last; ++element) {
        delete fElements[static_cast<size_t>(element - 1)];
        fElements[static_cast<size_t>(element - 1)] = nullptr;
    }
}

void VArrayImage::DeleteAllElements()
{
    DeleteElements(1, GetCount());
    fElements.clear();
    _SetCountField(0);
}

bool VArrayImage::Copy(const VArrayValue& source)
{
    if (&source == this)
        return true;
    // The array is emptied before the source's class is checked, so a copy that returns false
    // leaves it empty.
    DeleteAllElements();
    const auto* other = dynamic_cast<const VArrayImage*>(&source);
    if (other == nullptr || !SetCount(other->GetCount()))
        return false;
    for (size_t i = 0; i < other->fElements.size(); ++i) {
        if (const VValueSingle* element = other->fElements[i])
            fElements[i] = CloneSingle(*element);
    }
    return true;
}

void VArrayImage::FromValue(const VValueSingle& value, int32 element)
{
    if (!ValidIndex(element))
        return;
    // Cloning comes before the delete, so the value may be the very element being replaced. If no
    // clone can be made, the entry becomes empty.
    VValueSingle* clone = CloneSingle(value);
    delete fElements[static_cast<size_t>(element - 1)];
    fElements[static_cast<size_t>(element - 1)] = clone;
}

void VArrayImage::GetValue(VValueSingle& value, int32 element) const
{
    if (!ValidIndex(element))
        return;
    if (const VValueSingle* present = fElements[static_cast<size_t>(element - 1)])
        value.FromValue(*present);
}

VValueSingle* VArrayImage::CloneValue(int32 element) const
{
    if (!ValidIndex(element))
        return nullptr;
    const VValueSingle* present = fElements[static_cast<size_t>(element - 1)];
    return present != nullptr ? CloneSingle(*present) : nullptr;
}

int32 VArrayImage::Find(const VValueSingle& /*value*/, int32 /*start*/, uint8 /*forward*/,
                        CompareMethod /*method*/) const
{
    return 0;
}

void VArrayImage::SwapElements(uint8* /*data*/, int32 /*a*/, int32 /*b*/) {}

CompareResult VArrayImage::CompareElements(uint8* /*data*/, int32 /*a*/, int32 /*b*/)
{
    return CR_UNRELEVANT;
}

VError VArrayImage::WriteToStream(VStream* stream, int32 /*param*/) const
{
    scalar::WriteNumber<int32>(stream, GetCount());
    static constexpr unsigned char kEmptyEntry[8] = {};
    for (const VValueSingle* element : fElements) {
        if (stream->GetLastError() != VE_OK)
            break;
        if (element != nullptr)
            element->WriteToStream(stream, 0);
        else
            stream->PutData(kEmptyEntry, sizeof kEmptyEntry);
    }
    return stream->GetLastError();
}

VError VArrayImage::ReadFromStream(VStream* stream, int32 /*param*/)
{
    DeleteAllElements();
    int32 count = 0;
    VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    // Without a picture kind the elements cannot be made: the array stays
    // empty, its count in step with its list.
    const VValueInfo* info = VValue::ValueInfoFromValueKind(kPictureKind);
    if (info == nullptr || count <= 0)
        return stream->GetLastError();
    for (int32 i = 0; i < count; ++i) {
        VValue* value = info->Generate();
        VValueSingle* single = value != nullptr ? value->IsVValueSingle() : nullptr;
        if (single == nullptr) {
            delete value;
            return VE_UNIMPLEMENTED;
        }
        error = single->ReadFromStream(stream, 0);
        if (error != VE_OK) {
            // The value is not in the list yet, so nothing else would delete it. Elements read
            // before the error stay in the array.
            delete single;
            return error;
        }
        try {
            fElements.push_back(single);
        } catch (const std::bad_alloc&) {
            delete single;
            return VE_MEMORY_FULL;
        }
        // The count follows each append, so after an early return the destructor still reaches the
        // elements read so far.
        _SetCountField(static_cast<int32>(fElements.size()));
    }
    return stream->GetLastError();
}

}  // namespace vemo
