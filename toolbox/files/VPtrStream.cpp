/*
 * Serves a stream's reads and writes from one growable memory block. Each hook works at GetPos()
 * and leaves moving the position to VStream. The block's data size is the stream's length; its
 * allocated size may be larger, and a write that fits there needs no enlarging.
 */
#include "toolbox/files/VPtrStream.h"

#include <algorithm>
#include <cstring>

#include "toolbox/foundation/VErrorBase.h"

namespace vemo {

VStream::UnderlyingData VPtrStream::GetUnderlyingData() const
{
    // The pointer holds only until a write or a change of size or position enlarges the block,
    // which may move it.
    return {true, fBuffer.GetDataPtr(), static_cast<int64>(fBuffer.GetDataSize())};
}

VError VPtrStream::DoPutData(const void* data, size_t size)
{
    if (size == 0)
        return VE_OK;
    const uint64 end = static_cast<uint64>(GetPos()) + size;
    if (end > fBuffer.GetAllocatedSize() && !fBuffer._EnlargeAmortized(end))
        return VE_MEMORY_FULL;
    char* bytes = static_cast<char*>(fBuffer.GetDataPtr());
    const uint64 length = fBuffer.GetDataSize();
    // A position past the data leaves a gap that must read as zeros: with 6 bytes held and the
    // position at 10, bytes 6 to 9 are cleared.
    if (static_cast<uint64>(GetPos()) > length)
        std::memset(bytes + length, 0, static_cast<size_t>(GetPos() - length));
    std::memcpy(bytes + GetPos(), data, size);
    // Overwriting keeps the tail: 4 bytes put at 10 end at 14, but a length of 20 stays 20.
    fBuffer.SetDataSize(std::max(length, end));
    return VE_OK;
}

VError VPtrStream::DoGetData(void* buffer, size_t* ioSize)
{
    const uint64 position = static_cast<uint64>(GetPos());
    const uint64 length = fBuffer.GetDataSize();
    const uint64 left = position < length ? length - position : 0;
    const size_t requested = *ioSize;
    *ioSize = static_cast<size_t>(std::min<uint64>(requested, left));
    if (*ioSize > 0)
        std::memcpy(buffer, static_cast<const char*>(fBuffer.GetDataPtr()) + position, *ioSize);
    // A short read still delivers what was left, counted in *ioSize, along with the error.
    if (*ioSize < requested) {
        _ThrowError(VE_STREAM_EOF);
        return VE_STREAM_EOF;
    }
    return VE_OK;
}

int64 VPtrStream::DoGetSize()
{
    return static_cast<int64>(fBuffer.GetDataSize());
}

VError VPtrStream::DoSetSize(int64 size)
{
    const auto wanted = static_cast<uint64>(std::max<int64>(size, 0));
    const uint64 length = fBuffer.GetDataSize();
    if (wanted != fBuffer.GetAllocatedSize() && !fBuffer.SetAllocatedSize(wanted))
        return VE_MEMORY_FULL;
    // Bytes that growing adds read as zeros, never as what the block held.
    if (wanted > length)
        std::memset(static_cast<char*>(fBuffer.GetDataPtr()) + length, 0, static_cast<size_t>(wanted - length));
    fBuffer.SetDataSize(wanted);
    return VE_OK;
}

VError VPtrStream::DoSetPos(int64 position)
{
    if (static_cast<uint64>(position) > fBuffer.GetDataSize())
        return DoSetSize(position);
    return VE_OK;
}

}  // namespace vemo
