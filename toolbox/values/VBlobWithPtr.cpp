/*
 * Implements one blob that owns its bytes in a growable buffer and one that only points at bytes
 * held elsewhere. Both read through CopyOut and write through WritePacked and WriteStreamed, so
 * their packed and stream forms are identical. Both also report the same value kind, so code that
 * needs the concrete class checks the kind or goes straight to a dynamic_cast. In the owning blob,
 * PutData and FromData update the flags through _MarkWritten, while SetSize changes only the
 * buffer.
 */
#include "toolbox/values/VBlobWithPtr.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "toolbox/files/VStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONBlob.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VScalarSupport.h"

namespace vemo {

namespace {

// Copies out of `bytes` (of `available` bytes) from the offset: at most
// `size` bytes, nothing for an offset at or past the end; VE_STREAM_EOF when fewer
// than `size` came, VE_INVALID_PARAMETER for a negative offset.
VError CopyOut(const void* bytes, size_t available, void* buffer, size_t size, int32 offset, size_t* copied)
{
    size_t count = 0;
    VError error = VE_OK;
    if (offset < 0) {
        error = VE_INVALID_PARAMETER;
    } else {
        const auto start = static_cast<size_t>(offset);
        // Comparing before subtracting keeps `available - start` from wrapping. With 10 bytes
        // available, offset 8 and size 5 copy 2 bytes and answer VE_STREAM_EOF; offset 10 with
        // size 0 copies nothing and is no error.
        if (start < available)
            count = std::min(size, available - start);
        if (count > 0)
            std::memcpy(buffer, static_cast<const char*>(bytes) + start, count);
        if (count != size)
            error = VE_STREAM_EOF;
    }
    // Set on the error paths too, so a caller can read the count whatever the answer.
    if (copied != nullptr)
        *copied = count;
    return error;
}

// The packed form of `size` bytes: the low 32 bits of the size, the bytes.
void* WritePacked(void* data, const void* bytes, size_t size)
{
    // The destination must have room for size + 4 bytes, the amount GetSpace answers.
    char* cursor = static_cast<char*>(scalar::StoreRaw(data, static_cast<int32>(static_cast<uint32>(size))));
    if (size > 0)
        std::memcpy(cursor, bytes, size);
    return cursor + size;
}

VError WriteStreamed(VStream* stream, const void* bytes, size_t size)
{
    const VError error = scalar::WriteNumber(stream, static_cast<int32>(static_cast<uint32>(size)));
    // An empty blob is written as its length alone.
    if (error != VE_OK || size == 0)
        return error;
    return stream->PutData(bytes, size);
}

// Room a stream read asks for before any byte has arrived.
constexpr size_t kFirstReadChunk = 65536;

}  // namespace

// ---------------------------------------------------------------------------
// VBlobWithPtr

VBlobWithPtr::VBlobWithPtr(const void* data, size_t size)
{
    if (size > 0 && fBuffer.SetAllocatedSize(size)) {
        std::memcpy(fBuffer.GetDataPtr(), data, size);
        fBuffer.SetDataSize(size);
    }
}

VBlobWithPtr::VBlobWithPtr(const VBlobWithPtr& other) : VBlob(other)
{
    fBuffer = other.fBuffer;
    fFlags |= kValueFlagDirty;
}

VBlobWithPtr::VBlobWithPtr(const VBlob& other)
{
    // Only the null state is taken from the other blob; its remaining flag bits are not carried
    // over.
    fFlags = static_cast<uint8>(kValueFlagDirty | (other.IsNull() ? kValueFlagNull : 0));
    const size_t size = other.GetSize();
    if (!other.IsNull() && size > 0 && fBuffer.SetAllocatedSize(size)) {
        size_t copied = 0;
        other.GetData(fBuffer.GetDataPtr(), size, 0, &copied);
        // The size follows what GetData delivered, so a short read does not expose bytes that were
        // never filled.
        fBuffer.SetDataSize(copied);
    }
}

size_t VBlobWithPtr::GetSize() const
{
    return static_cast<size_t>(fBuffer.GetDataSize());
}

VError VBlobWithPtr::SetSize(size_t size)
{
    // Compared with the room, not with the current size: PutData may leave more room than bytes,
    // and this brings it back to exactly `size`. When the room already matches, only the size
    // field changes.
    if (size != fBuffer.GetAllocatedSize() && !fBuffer.SetAllocatedSize(size))
        return VE_MEMORY_FULL;
    fBuffer.SetDataSize(size);
    return VE_OK;
}

VError VBlobWithPtr::GetData(void* buffer, size_t size, int32 offset, size_t* copied) const
{
    return CopyOut(fBuffer.GetDataPtr(), GetSize(), buffer, size, offset, copied);
}

VError VBlobWithPtr::PutData(const void* data, size_t size, int32 offset)
{
    // The sum is tested by subtraction because offset + size could wrap to a small end, and the
    // copy would then run past the buffer.
    if (offset < 0 || size > std::numeric_limits<size_t>::max() - static_cast<size_t>(offset))
        return VE_INVALID_PARAMETER;
    const size_t end = static_cast<size_t>(offset) + size;
    VError error = VE_OK;
    if (fBuffer.GetAllocatedSize() < end && !fBuffer._EnlargeAmortized(end)) {
        error = VE_MEMORY_FULL;
    } else {
        if (size > 0)
            std::memcpy(static_cast<char*>(fBuffer.GetDataPtr()) + offset, data, size);
        // Writing inside the blob keeps its tail. With 10 bytes, putting 3 at offset 2 ends at 5
        // and the size stays 10; putting 4 at offset 8 ends at 12 and the size becomes 12.
        fBuffer.SetDataSize(std::max<uint64>(fBuffer.GetDataSize(), end));
    }
    // Reached after a memory failure as well, but not after the refused arguments above.
    _MarkWritten(false);
    return error;
}

// Replaces the content in one step, with the room set to exactly `size`. `data` must not point
// into this blob's own buffer, since resizing may move or free those bytes before they are copied.
VError VBlobWithPtr::FromData(const void* data, size_t size)
{
    VError error = VE_OK;
    if (size != fBuffer.GetAllocatedSize() && !fBuffer.SetAllocatedSize(size)) {
        error = VE_MEMORY_FULL;
    } else {
        if (size > 0)
            std::memcpy(fBuffer.GetDataPtr(), data, size);
        fBuffer.SetDataSize(size);
    }
    _MarkWritten(false);
    return error;
}

VValue* VBlobWithPtr::Clone() const
{
    return new VBlobWithPtr(*this);
}

bool VBlobWithPtr::FromValueSameKind(const VValue* other)
{
    const auto* source = dynamic_cast<const VBlobWithPtr*>(other);
    if (source == nullptr)
        return false;
    fBuffer = source->fBuffer;
    _MarkWritten(source->IsNull());
    // An empty result from a source that has bytes means the buffer copy failed.
    return !(GetSize() == 0 && source->GetSize() != 0);
}

bool VBlobWithPtr::EqualToSameKind(const VValue* other, bool /*diacritical*/) const
{
    const auto* blob = dynamic_cast<const VBlobWithPtr*>(other);
    if (blob == nullptr || blob->IsNull() || blob->GetSize() != GetSize())
        return false;
    // The size test comes first because an empty blob has a null data pointer, which memcmp must
    // not be given.
    return GetSize() == 0 || std::memcmp(GetDataPtr(), blob->GetDataPtr(), GetSize()) == 0;
}

bool VBlobWithPtr::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return EqualToSameKind(other, false);
}

void VBlobWithPtr::GetValue(VValueSingle& out) const
{
    if (out.GetValueInfo()->GetKind() == VK_BLOB)
        static_cast<VBlob&>(out).FromData(GetDataPtr(), GetSize());
}

void VBlobWithPtr::FromValue(const VValueSingle& value)
{
    // Emptied before the checks, so a value of another kind, or a blob of another class, leaves
    // this one empty.
    Clear();
    if (value.GetValueInfo()->GetKind() != VK_BLOB)
        return;
    const auto* blob = dynamic_cast<const VBlobWithPtr*>(&value);
    if (blob != nullptr && blob != this && blob->GetSize() > 0)
        PutData(blob->GetDataPtr(), blob->GetSize(), 0);
}

VError VBlobWithPtr::GetJSONValue(VJSONValue& json, uint32 /*options*/) const
{
    VJSONObject* object = VJSONBlob::Create(GetDataPtr(), GetSize());
    if (object == nullptr) {
        json.SetNull();
        return VE_MEMORY_FULL;  // pushed by Create
    }
    json.SetObject(object);
    object->Release();  // the value holds it
    return VE_OK;
}

VError VBlobWithPtr::FromJSONValue(const VJSONValue& json)
{
    Clear();
    if (const VJSONBlob* blob = VJSONBlob::CastJSONObject(json.GetObject())) {
        // Clear has already left the blob empty and not null, which is the right result for an
        // empty JSON blob.
        if (blob->GetSize() == 0)
            return VE_OK;
        return PutData(blob->GetBytes(), static_cast<size_t>(blob->GetSize()), 0);
    }
    // Must come after Clear, whose FromData marks the blob as not null.
    SetNull(true);
    return VE_OK;
}

const void* VBlobWithPtr::LoadFromPtr(const void* data, bool /*reserved*/)
{
    const int32 length = scalar::LoadRaw<int32>(data);
    const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
    const char* bytes = static_cast<const char*>(data) + 4;
    FromData(bytes, size);
    // Advances by the announced size even if FromData ran out of memory, so the caller still lands
    // on the next record. A length of 5 answers data + 9, a length of -1 answers data + 4.
    return bytes + size;
}

void* VBlobWithPtr::WriteToPtr(void* data, bool /*reserved*/, size_t /*maxBytes*/) const
{
    return WritePacked(data, GetDataPtr(), GetSize());
}

size_t VBlobWithPtr::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return GetSize() + 4;
}

VError VBlobWithPtr::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 length = 0;
    VError error = scalar::ReadNumber(stream, length);
    if (error != VE_OK)
        return error;
    if (length < 0)
        return VE_MEMORY_FULL;
    const auto total = static_cast<size_t>(length);
    if (total == 0)
        return SetSize(0);
    // The room follows the bytes that arrive, so a length that the stream
    // does not back costs no more memory than the stream holds.
    size_t done = 0;
    while (done < total) {
        // Each round doubles the bytes already received, starting at 65536 and capped by the
        // total. A length of 200000 is read up to 65536, then 131072, then 200000.
        const size_t target = std::min(total, std::max(done * 2, kFirstReadChunk));
        error = SetSize(target);
        if (error != VE_OK) {
            SetSize(done);
            return error;
        }
        const size_t wanted = target - done;
        size_t read = 0;
        // The data pointer is fetched anew in each round because SetSize may have moved the
        // buffer.
        error = stream->GetData(static_cast<char*>(fBuffer.GetDataPtr()) + done, wanted, &read);
        done += read;
        // A short read without an error is turned into one; otherwise a stream that keeps
        // delivering nothing would hold the loop forever.
        if (error == VE_OK && read != wanted)
            error = VE_STREAM_EOF;
        if (error != VE_OK) {
            // SetSize(target) already counted the bytes still awaited, so the size is cut back to
            // those that arrived.
            SetSize(done);
            return error;
        }
    }
    return VE_OK;
}

VError VBlobWithPtr::WriteToStream(VStream* stream, int32 /*param*/) const
{
    return WriteStreamed(stream, GetDataPtr(), GetSize());
}

// ---------------------------------------------------------------------------
// VConstBlobWithPtr

VConstBlobWithPtr::VConstBlobWithPtr(const VConstBlobWithPtr& other)
    : VBlob(other), fData(other.fData), fSize(other.fSize)
{
    fFlags |= kValueFlagDirty;
}

size_t VConstBlobWithPtr::GetSize() const
{
    return fSize;
}

VError VConstBlobWithPtr::GetData(void* buffer, size_t size, int32 offset, size_t* copied) const
{
    return CopyOut(fData, fSize, buffer, size, offset, copied);
}

// The base calls this when the blob becomes null; the refusal means a null view still keeps its
// pointer and size.
VError VConstBlobWithPtr::SetSize(size_t /*size*/)
{
    return VE_STREAM_CANNOT_WRITE;
}

VError VConstBlobWithPtr::PutData(const void* /*data*/, size_t /*size*/, int32 /*offset*/)
{
    return VE_STREAM_CANNOT_WRITE;
}

// The base's Clear ends up here, so clearing a view leaves its bytes and size in place.
VError VConstBlobWithPtr::FromData(const void* /*data*/, size_t /*size*/)
{
    return VE_STREAM_CANNOT_WRITE;
}

VError VConstBlobWithPtr::ReadFromStream(VStream* /*stream*/, int32 /*param*/)
{
    return VE_STREAM_CANNOT_WRITE;
}

// The clone points at the same bytes, so their owner must keep them alive for the clone as well.
VValue* VConstBlobWithPtr::Clone() const
{
    return new VConstBlobWithPtr(*this);
}

bool VConstBlobWithPtr::FromValueSameKind(const VValue* other)
{
    const auto* source = dynamic_cast<const VConstBlobWithPtr*>(other);
    if (source == nullptr)
        return false;
    // Only the pointer is taken over. This blob now depends on the lifetime of the source's bytes
    // and no longer on that of its former ones.
    fData = source->fData;
    fSize = source->fSize;
    _MarkWritten(source->IsNull());
    return true;
}

void VConstBlobWithPtr::GetValue(VValueSingle& out) const
{
    if (out.GetValueInfo()->GetKind() == VK_BLOB)
        static_cast<VBlob&>(out).FromData(fData, fSize);
}

void VConstBlobWithPtr::FromValue(const VValueSingle& /*value*/) {}

const void* VConstBlobWithPtr::LoadFromPtr(const void* /*data*/, bool /*reserved*/)
{
    return nullptr;
}

void* VConstBlobWithPtr::WriteToPtr(void* data, bool /*reserved*/, size_t /*maxBytes*/) const
{
    // Same record as an owning blob writes; VBlob_info loads it back as a VBlobWithPtr with its
    // own copy of the bytes.
    return WritePacked(data, fData, fSize);
}

size_t VConstBlobWithPtr::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return fSize + 4;
}

VError VConstBlobWithPtr::WriteToStream(VStream* stream, int32 /*param*/) const
{
    return WriteStreamed(stream, fData, fSize);
}

}  // namespace vemo
