#include "toolbox/files/VStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Reverses the bytes of each of `count` values of `width` bytes in place.
void SwapValues(void* values, size_t count, size_t width)
{
    auto* bytes = static_cast<unsigned char*>(values);
    for (size_t i = 0; i < count; ++i, bytes += width)
        std::reverse(bytes, bytes + width);
}

}  // namespace

VStream::UnderlyingData VStream::GetUnderlyingData() const
{
    return {};
}

void VStream::SetBigEndian()
{
    fSwap = kLittleEndian;
}

void VStream::SetLittleEndian()
{
    fSwap = !kLittleEndian;
}

VError VStream::SetReadOnly(bool readOnly)
{
    fReadOnly = readOnly;
    return VE_OK;
}

VError VStream::SetWriteOnly(bool writeOnly)
{
    fWriteOnly = writeOnly;
    return VE_OK;
}

int64 VStream::GetSize()
{
    return DoGetSize();
}

VError VStream::_Fail(VError error)
{
    _ThrowError(error);
    fLastError = error;
    return error;
}

VError VStream::OpenReading()
{
    if (fReading || fWriting) {
        _ThrowError(VE_STREAM_ALREADY_OPENED);
        return VE_STREAM_ALREADY_OPENED;
    }
    if (fWriteOnly) {
        _ThrowError(VE_STREAM_CANNOT_READ);
        return VE_STREAM_CANNOT_READ;
    }
    fPos = 0;
    fLastError = DoOpenReading();
    if (fLastError == VE_OK)
        fReading = true;
    return fLastError;
}

VError VStream::OpenWriting()
{
    if (fReading || fWriting) {
        _ThrowError(VE_STREAM_ALREADY_OPENED);
        return VE_STREAM_ALREADY_OPENED;
    }
    if (fReadOnly) {
        _ThrowError(VE_STREAM_CANNOT_WRITE);
        return VE_STREAM_CANNOT_WRITE;
    }
    fPos = 0;
    fLastError = DoOpenWriting();
    if (fLastError == VE_OK)
        fWriting = true;
    return fLastError;
}

VError VStream::CloseReading()
{
    if (!fReading) {
        _ThrowError(VE_STREAM_CANNOT_READ);
        return VE_STREAM_CANNOT_READ;
    }
    DoCloseReading();
    fReading = false;
    return fLastError;
}

VError VStream::CloseWriting(bool setSize)
{
    if (!fWriting) {
        _ThrowError(VE_STREAM_CANNOT_WRITE);
        return VE_STREAM_CANNOT_WRITE;
    }
    if (fLastError == VE_OK)
        fLastError = DoFlush();
    DoCloseWriting(setSize);
    fWriting = false;
    return fLastError;
}

VError VStream::GetData(void* buffer, size_t size, size_t* outRead)
{
    if (fLastError != VE_OK)
        return fLastError;
    if (!fReading)
        return _Fail(VE_STREAM_CANNOT_READ);
    size_t delivered = size;
    fLastError = DoGetData(buffer, &delivered);
    fPos += static_cast<int64>(delivered);
    if (outRead != nullptr)
        *outRead = delivered;
    return fLastError;
}

VError VStream::GetData(void* buffer, size_t* ioSize)
{
    const size_t size = *ioSize;
    *ioSize = 0;
    return GetData(buffer, size, ioSize);
}

VError VStream::PutData(const void* data, size_t size)
{
    if (fLastError != VE_OK)
        return fLastError;
    if (!fWriting)
        return _Fail(VE_STREAM_CANNOT_WRITE);
    fLastError = DoPutData(data, size);
    if (fLastError == VE_OK)
        fPos += static_cast<int64>(size);
    return fLastError;
}

VError VStream::PutText(const VString& text)
{
    const std::string bytes = to_string(text);
    return PutData(bytes.data(), bytes.size());
}

VError VStream::SetPos(int64 position)
{
    if (fLastError != VE_OK)
        return fLastError;
    if (!fReading && !fWriting)
        return _Fail(VE_STREAM_NOT_OPENED);
    if (position < 0)
        return _Fail(VE_INVALID_PARAMETER);
    fLastError = DoSetPos(position);
    if (fLastError == VE_OK)
        fPos = position;
    return fLastError;
}

VError VStream::SetPosByOffset(int64 offset)
{
    if (fLastError != VE_OK)
        return fLastError;
    if (!fReading && !fWriting)
        return _Fail(VE_STREAM_NOT_OPENED);
    if (offset < -fPos)
        return _Fail(VE_INVALID_PARAMETER);
    const int64 position = fPos + offset;
    fLastError = DoSetPos(position);
    if (fLastError == VE_OK)
        fPos = position;
    return fLastError;
}

VError VStream::SetSize(int64 size)
{
    if (fLastError != VE_OK)
        return fLastError;
    if (!fWriting)
        return _Fail(VE_STREAM_CANNOT_WRITE);
    fLastError = DoSetSize(size);
    if (fLastError == VE_OK && fPos > size)
        fPos = size;
    return fLastError;
}

VError VStream::Flush()
{
    if (!fWriting) {
        _ThrowError(VE_STREAM_CANNOT_WRITE);
        return VE_STREAM_CANNOT_WRITE;
    }
    fLastError = DoFlush();
    return fLastError;
}

VError VStream::GetWord(uint16& value)
{
    const VError error = GetData(&value, sizeof(value));
    if (fSwap)
        SwapValues(&value, 1, sizeof(value));
    return error;
}

VError VStream::PutWord(int16 value)
{
    if (fSwap)
        SwapValues(&value, 1, sizeof(value));
    return PutData(&value, sizeof(value));
}

VError VStream::GetLong(int32& value)
{
    const VError error = GetData(&value, sizeof(value));
    if (fSwap)
        SwapValues(&value, 1, sizeof(value));
    return error;
}

VError VStream::PutLong(int32 value)
{
    if (fSwap)
        SwapValues(&value, 1, sizeof(value));
    return PutData(&value, sizeof(value));
}

VError VStream::_GetArray(void* values, int32* ioCount, size_t width)
{
    const int32 count = std::max(*ioCount, 0);
    *ioCount = 0;
    if (fLastError != VE_OK)
        return fLastError;
    if (!fReading)
        return _Fail(VE_STREAM_CANNOT_READ);
    size_t delivered = static_cast<size_t>(count) * width;
    fLastError = DoGetData(values, &delivered);
    fPos += static_cast<int64>(delivered);
    const size_t whole = delivered / width;
    if (fSwap)
        SwapValues(values, whole, width);
    *ioCount = static_cast<int32>(whole);
    return fLastError;
}

VError VStream::_PutArray(const void* values, int32 count, size_t width)
{
    if (count <= 0)
        return fLastError;
    const size_t size = static_cast<size_t>(count) * width;
    if (!fSwap)
        return PutData(values, size);
    void* copy = VMemory::NewPtr(size, MakeOsType("strm"));
    if (copy == nullptr)
        return _Fail(VE_MEMORY_FULL);
    std::memcpy(copy, values, size);
    SwapValues(copy, static_cast<size_t>(count), width);
    PutData(copy, size);
    VMemory::DisposePtr(copy);
    return fLastError;
}

VError VStream::GetWords(int16* values, int32* ioCount)
{
    return _GetArray(values, ioCount, sizeof(*values));
}

VError VStream::GetLongs(int32* values, int32* ioCount)
{
    return _GetArray(values, ioCount, sizeof(*values));
}

VError VStream::GetLong8s(int64* values, int32* ioCount)
{
    return _GetArray(values, ioCount, sizeof(*values));
}

VError VStream::GetReals(double* values, int32* ioCount)
{
    return _GetArray(values, ioCount, sizeof(*values));
}

VError VStream::PutWords(const int16* values, int32 count)
{
    return _PutArray(values, count, sizeof(*values));
}

VError VStream::PutLongs(const int32* values, int32 count)
{
    return _PutArray(values, count, sizeof(*values));
}

VError VStream::PutLong8s(const int64* values, int32 count)
{
    return _PutArray(values, count, sizeof(*values));
}

VError VStream::PutReals(const double* values, int32 count)
{
    return _PutArray(values, count, sizeof(*values));
}

VError VStream::DoOpenReading()
{
    return VE_OK;
}

VError VStream::DoOpenWriting()
{
    return VE_OK;
}

VError VStream::DoCloseReading()
{
    return VE_OK;
}

VError VStream::DoCloseWriting(bool /*setSize*/)
{
    return VE_OK;
}

VError VStream::DoSetPos(int64 /*position*/)
{
    return VE_OK;
}

VError VStream::DoFlush()
{
    return VE_OK;
}

}  // namespace vemo
