/*
 * Maps the stream's hooks onto a blob, whose offsets are 32-bit while the stream's are 64-bit.
 * Each hook therefore tests the position or size against kBlobReach before it casts. Every growth
 * that leaves a gap goes through _GrowTo, so the bytes between the old end and the new one are
 * zero.
 */
#include "toolbox/files/VBlobStream.h"

#include <algorithm>
#include <limits>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VBlobWithPtr.h"

namespace vemo {

namespace {

// The last byte a blob can address lies just below this offset.
constexpr int64 kBlobReach = std::numeric_limits<int32>::max();

VError OutOfReach()
{
    _ThrowError(VE_INVALID_PARAMETER);
    return VE_INVALID_PARAMETER;
}

}  // namespace

VBlobStream::VBlobStream(VBlob* blob) : fBlob(blob), fOwnsBlob(blob == nullptr)
{
    if (fOwnsBlob)
        fBlob = new VBlobWithPtr();
}

VBlobStream::~VBlobStream()
{
    if (fOwnsBlob)
        delete fBlob;
}

// Does nothing when the blob is already that long. Growing from 10 to 5000 bytes writes 4096 zeros
// at offset 10, then 894 at 4106.
VError VBlobStream::_GrowTo(int64 size)
{
    static constexpr char kZeros[4096] = {};
    auto offset = static_cast<int64>(fBlob->GetSize());
    // Written rather than sized, so that no blob shows what its memory held.
    while (offset < size) {
        const auto count = static_cast<size_t>(std::min<int64>(size - offset, sizeof(kZeros)));
        const VError error = fBlob->PutData(kZeros, count, static_cast<int32>(offset));
        if (error != VE_OK)
            return error;
        offset += static_cast<int64>(count);
    }
    return VE_OK;
}

VError VBlobStream::DoGetData(void* buffer, size_t* ioSize)
{
    const int64 position = GetPos();
    if (position > kBlobReach) {
        // Nothing lies there.
        const bool wanted = *ioSize > 0;
        *ioSize = 0;
        return wanted ? VE_STREAM_EOF : VE_OK;
    }
    // ioSize carries the request in and the count out, so the request is saved before the count
    // starts at 0.
    const size_t requested = *ioSize;
    *ioSize = 0;
    return fBlob->GetData(buffer, requested, static_cast<int32>(position), ioSize);
}

VError VBlobStream::DoPutData(const void* data, size_t size)
{
    if (size == 0)
        return VE_OK;
    const int64 position = GetPos();
    // The size is tested first so that its cast to int64 keeps the value, and the subtraction
    // avoids a sum that could overflow.
    if (size > static_cast<uint64>(kBlobReach) || position > kBlobReach - static_cast<int64>(size))
        return OutOfReach();
    // A blob that somebody else shrank since the position was set.
    if (const VError error = _GrowTo(position); error != VE_OK)
        return error;
    return fBlob->PutData(data, size, static_cast<int32>(position));
}

int64 VBlobStream::DoGetSize()
{
    return static_cast<int64>(fBlob->GetSize());
}

VError VBlobStream::DoSetSize(int64 size)
{
    if (size > kBlobReach)
        return OutOfReach();
    if (size > static_cast<int64>(fBlob->GetSize()))
        return _GrowTo(size);
    return fBlob->SetSize(static_cast<size_t>(size));
}

VError VBlobStream::DoSetPos(int64 position)
{
    if (position > kBlobReach)
        return OutOfReach();
    // The blob grows as soon as the position is set, not at the next write, so moving past the end
    // alone changes its size.
    return _GrowTo(position);
}

}  // namespace vemo
