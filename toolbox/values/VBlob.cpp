/*
 * Supplies the behaviour shared by the blob classes and the kind's info object, which turns packed
 * records into new blobs. Whole-content changes go through the virtual SetSize and PutData, so a
 * concrete blob decides whether they succeed. The info measures a record from its 4-byte length
 * prefix alone.
 */
#include "toolbox/values/VBlob.h"

#include <cstring>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VBlobWithPtr.h"
#include "toolbox/values/VScalarSupport.h"

namespace vemo {

const VBlob_info VBlob::sInfo;

namespace {

// The packed length; a negative one counts as 0 so that no reader steps
// back before the record.
size_t PackedLength(const void* data)
{
    const int32 length = scalar::LoadRaw<int32>(data);
    return length > 0 ? static_cast<size_t>(length) : 0;
}

}  // namespace

// Sizes first, then fills from offset 0. A size of 0 returns before `data` is used, which is why
// Clear can pass null.
VError VBlob::FromData(const void* data, size_t size)
{
    const VError error = SetSize(size);
    if (error != VE_OK || size == 0)
        return error;
    return PutData(data, size, 0);
}

const VValueInfo* VBlob::GetValueInfo() const
{
    return &sInfo;
}

void VBlob::Clear()
{
    FromData(nullptr, 0);
}

const void* VBlob::LoadFromPtr(const void* /*data*/, bool /*reserved*/)
{
    return nullptr;
}

void* VBlob::WriteToPtr(void* /*data*/, bool /*reserved*/, size_t /*maxBytes*/) const
{
    return nullptr;
}

size_t VBlob::GetFullSpaceOnDisk(uint64& /*extra*/) const
{
    return GetSize();
}

bool VBlob::CanBeEvaluated() const
{
    return false;
}

void VBlob::GetValue(VValueSingle& /*out*/) const {}

void VBlob::FromValue(const VValueSingle& /*value*/) {}

CompareResult VBlob::CompareTo(const VValueSingle& /*other*/, bool /*diacritical*/) const
{
    return CR_UNRELEVANT;
}

// Runs SetSize rather than Clear, because VBlobWithPtr's FromData would mark the blob as not null
// again.
void VBlob::DoNullChanged()
{
    if (IsNull())
        SetSize(0);
}

VValue* VBlob_info::LoadFromPtr(const void* data, bool /*reserved*/) const
{
    auto* blob = new VBlobWithPtr;
    const size_t length = PackedLength(data);
    if (length > 0)
        blob->FromData(static_cast<const char*>(data) + 4, length);
    return blob;
}

void* VBlob_info::ByteSwapPtr(void* data, bool /*fromNative*/) const
{
    scalar::ReverseBytes(data, 4);
    return static_cast<char*>(data) + 4;
}

size_t VBlob_info::GetSizeOfValueDataPtr(const void* data) const
{
    // A length of 5 gives 9, a length of -3 gives 4.
    return PackedLength(data) + 4;
}

}  // namespace vemo
