/*
 * Serves reads straight from the caller's memory, whose length is fixed at construction. The hooks
 * that would write or resize throw VE_STREAM_CANNOT_WRITE and leave the bytes alone.
 */
#include "toolbox/files/VConstPtrStream.h"

#include <cstring>

#include "toolbox/foundation/VErrorBase.h"

namespace vemo {

VStream::UnderlyingData VConstPtrStream::GetUnderlyingData() const
{
    return {true, fData, fSize};
}

VError VConstPtrStream::DoOpenWriting()
{
    _ThrowError(VE_STREAM_CANNOT_WRITE);
    return VE_STREAM_CANNOT_WRITE;
}

VError VConstPtrStream::DoPutData(const void* /*data*/, size_t /*size*/)
{
    _ThrowError(VE_STREAM_CANNOT_WRITE);
    return VE_STREAM_CANNOT_WRITE;
}

VError VConstPtrStream::DoGetData(void* buffer, size_t* ioSize)
{
    const int64 position = GetPos();
    // With 10 bytes, position 8 and a request for 5, two bytes are copied, ioSize becomes 2 and
    // the result is VE_STREAM_EOF.
    const uint64 left = position < fSize ? static_cast<uint64>(fSize - position) : 0;
    VError error = VE_OK;
    if (*ioSize > left) {
        _ThrowError(VE_STREAM_EOF);
        error = VE_STREAM_EOF;
        *ioSize = static_cast<size_t>(left);
    }
    if (*ioSize > 0)
        std::memcpy(buffer, static_cast<const char*>(fData) + position, *ioSize);
    return error;
}

int64 VConstPtrStream::DoGetSize()
{
    return fSize;
}

VError VConstPtrStream::DoSetSize(int64 /*size*/)
{
    _ThrowError(VE_STREAM_CANNOT_WRITE);
    return VE_STREAM_CANNOT_WRITE;
}

VError VConstPtrStream::DoSetPos(int64 position)
{
    // The position just after the last byte is allowed; only a read from there meets the end.
    if (position > fSize) {
        _ThrowError(VE_STREAM_EOF);
        return VE_STREAM_EOF;
    }
    return VE_OK;
}

}  // namespace vemo
