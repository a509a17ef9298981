/*
 * Moves bytes between a caller and an open-file descriptor through one buffer, which stands for
 * fBufferLength bytes of the file from fBufferStart on. The opens get the descriptor, take the
 * file's size into fSize and allocate a buffer unless one is there; the closes drop the buffer and
 * then the descriptor. The position comes from GetPos of the base class, and the transfers here do
 * not advance it. Dropping the buffer writes nothing, so pending bytes have to be flushed before
 * it.
 */
#include "toolbox/files/VFileStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileDesc.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemory.h"

namespace vemo {

namespace {

// The largest buffer: its length must fit a signed 32-bit count.
constexpr int64 kMaxBuffer = std::numeric_limits<int32>::max();

int64 Clamp(uint64 size)
{
    return static_cast<int64>(std::min<uint64>(size, static_cast<uint64>(kMaxBuffer)));
}

}  // namespace

VFileStream::VFileStream(const VFile* file, uint32 options) : fFile(file), fOptions(options)
{
    if (fFile != nullptr)
        fFile->Retain();
}

VFileStream::~VFileStream()
{
    ReleaseBuffer();
    _CloseDescriptor();
    if (fFile != nullptr)
        fFile->Release();
}

void VFileStream::_CloseDescriptor()
{
    delete fDesc;
    fDesc = nullptr;
}

// Expects that no buffer is held, since fBuffer is overwritten without being disposed of. With
// 32768 wanted and memory short it tries 16384, then 8192, down to 1; if that fails too, fBuffer
// is null and the capacity 0, which sends transfers straight to the descriptor.
void VFileStream::_Allocate(int64 capacity)
{
    fBufferStart = 0;
    fBufferLength = 0;
    fBufferCapacity = 0;
    capacity = std::max<int64>(capacity, 1);
    while (true) {
        fBuffer = static_cast<uint8*>(VMemory::NewPtr(static_cast<size_t>(capacity), MakeOsType("stmf")));
        if (fBuffer != nullptr) {
            fBufferCapacity = capacity;
            return;
        }
        if (capacity == 1)
            return;
        capacity /= 2;
    }
}

void VFileStream::ReleaseBuffer()
{
    if (fBuffer != nullptr)
        VMemory::DisposePtr(fBuffer);
    fBuffer = nullptr;
    fBufferStart = 0;
    fBufferLength = 0;
    fBufferCapacity = 0;
}

// Called before an open, it settles the buffer that open will use, because both opens keep one
// they find.
void VFileStream::AllocateBuffer(size_t size)
{
    if (fBuffer != nullptr)
        return;
    const uint64 wanted = (size != 0 && size <= fWantedBufferSize) ? size : fWantedBufferSize;
    _Allocate(Clamp(wanted));
}

void VFileStream::SetBufferSize(size_t size)
{
    // Flushed first because ReleaseBuffer forgets the bytes it holds.
    if (IsWriting())
        Flush();
    ReleaseBuffer();
    fWantedBufferSize = size;
    if (IsReading()) {
        uint64 capacity = size;
        if (fSize != 0)
            capacity = std::min<uint64>(capacity, static_cast<uint64>(fSize));
        _Allocate(Clamp(capacity));
    } else if (IsWriting()) {
        _Allocate(Clamp(size));
    }
}

VError VFileStream::DoOpenReading()
{
    if (fFile == nullptr) {
        _ThrowError(VE_STREAM_NO_FILE);
        return VE_STREAM_NO_FILE;
    }
    if (fDesc == nullptr) {
        const VError error = fFile->Open(FileAccess::Read, &fDesc, kFileOptionReadAhead);
        if (error != VE_OK) {
            fDesc = nullptr;
            return error;
        }
    }
    fSize = fDesc->GetSize();
    if (fBuffer == nullptr) {
        int64 capacity = 0;
        if (fSize < kMaxBuffer) {
            // A file that fits gets a buffer of exactly its size: 1000 bytes with 32768 wanted
            // allocate 1000, and one refill from position 0 caches it whole. An empty file takes
            // the wanted size.
            const bool fits = fSize != 0 && fWantedBufferSize >= static_cast<uint64>(fSize);
            capacity = fits ? fSize : Clamp(fWantedBufferSize);
        } else {
            capacity = Clamp(fWantedBufferSize);
        }
        _Allocate(capacity);
    }
    fBufferStart = 0;
    fBufferLength = 0;
    return VE_OK;
}

VError VFileStream::DoOpenWriting()
{
    if (fFile == nullptr) {
        _ThrowError(VE_STREAM_NO_FILE);
        return VE_STREAM_NO_FILE;
    }
    if (fDesc != nullptr) {
        _ThrowError(VE_STREAM_CANNOT_WRITE);
        return VE_STREAM_CANNOT_WRITE;
    }
    const VError error = fFile->Open(FileAccess::ReadWriteShared, &fDesc, fOptions);
    if (error != VE_OK) {
        fDesc = nullptr;
        return error;
    }
    // DoCloseWriting can apply fSize to the file, and DoPutData raises it but does not lower it,
    // so a shorter rewrite leaves the old tail in place.
    fSize = fDesc->GetSize();
    if (fBuffer == nullptr)
        _Allocate(Clamp(fWantedBufferSize));
    fBufferStart = 0;
    fBufferLength = 0;
    return VE_OK;
}

VError VFileStream::DoCloseReading()
{
    ReleaseBuffer();
    _CloseDescriptor();
    return VE_OK;
}

VError VFileStream::DoCloseWriting(bool setSize)
{
    // Whatever is still buffered is lost here, so it must have been flushed before this call.
    ReleaseBuffer();
    VError error = VE_OK;
    // The file is closed whatever happens; a size that could not be set
    // means the file does not hold what was written, and the caller hears it.
    if (setSize && fDesc != nullptr)
        error = fDesc->SetSize(fSize);
    _CloseDescriptor();
    return error;
}

// Serves the front of the request from the buffer and the rest either directly or by a refill.
// ioSize comes in as the wanted count and goes out as the count delivered, also when VE_STREAM_EOF
// reports a short read.
VError VFileStream::DoGetData(void* buffer, size_t* ioSize)
{
    const size_t requested = *ioSize;
    *ioSize = 0;
    if (fDesc == nullptr)
        return requested == 0 ? VE_OK : VE_STREAM_EOF;
    auto* out = static_cast<uint8*>(buffer);
    int64 position = GetPos();
    size_t delivered = 0;

    // With start 1000 and length 500, a request for 300 bytes at 1400 copies 100 from offset 400
    // and leaves 200 to be read from position 1500.
    if (fBufferLength > 0 && position >= fBufferStart && position < fBufferStart + fBufferLength) {
        const auto available = static_cast<uint64>(fBufferStart + fBufferLength - position);
        const auto count = static_cast<size_t>(std::min<uint64>(available, requested));
        std::memcpy(out, fBuffer + (position - fBufferStart), count);
        delivered = count;
        position += static_cast<int64>(count);
        if (delivered == requested) {
            *ioSize = delivered;
            return VE_OK;
        }
    }
    const size_t rest = requested - delivered;
    if (rest == 0) {
        *ioSize = delivered;
        return VE_OK;
    }

    VError result = VE_OK;
    // More than the buffer can hold goes straight into the caller's memory and leaves the buffer
    // as it was. Without a buffer the capacity is 0, so the rest takes this way whatever its size.
    if (static_cast<uint64>(rest) > static_cast<uint64>(fBufferCapacity)) {
        size_t got = 0;
        result = fDesc->GetData(out + delivered, rest, position, &got);
        delivered += got;
    } else {
        fBufferStart = position;
        // Bounded by the file's end: 10 bytes before it, a 32768-byte buffer asks for 10, and at
        // or past it for none.
        fBufferLength = std::max<int64>(0, std::min<int64>(fBufferCapacity, fSize - position));
        size_t got = 0;
        if (fBufferLength > 0)
            result = fDesc->GetData(fBuffer, static_cast<size_t>(fBufferLength), position, &got);
        fBufferLength = static_cast<int64>(got);
        const auto count = static_cast<size_t>(std::min<uint64>(rest, got));
        std::memcpy(out + delivered, fBuffer, count);
        delivered += count;
    }
    *ioSize = delivered;
    if (delivered < requested)
        return VE_STREAM_EOF;
    // A refill may meet the end of the file after the caller's own request was met in full; that
    // is no error for this call.
    return result == VE_STREAM_EOF ? VE_OK : result;
}

VError VFileStream::DoPutData(const void* data, size_t size)
{
    if (size == 0)
        return VE_OK;
    if (fDesc == nullptr)
        return VE_STREAM_CANNOT_WRITE;
    const auto* bytes = static_cast<const uint8*>(data);
    const int64 position = GetPos();
    if (size > static_cast<uint64>(std::numeric_limits<int64>::max() - position)) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    size_t n = 0;

    // The end itself counts as inside, so consecutive writes append. With a capacity of 32768 from
    // 0 and 32760 bytes filled, a write of 100 puts 8 in the buffer, writes it out, and keeps the
    // other 92 with fBufferStart at 32768.
    if (fBufferLength > 0 && position >= fBufferStart && position <= fBufferStart + fBufferLength) {
        const auto room = static_cast<uint64>(fBufferStart + fBufferCapacity - position);
        n = static_cast<size_t>(std::min<uint64>(room, size));
        std::memcpy(fBuffer + (position - fBufferStart), bytes, n);
        fBufferLength = std::max<int64>(fBufferLength, position + static_cast<int64>(n) - fBufferStart);
    }
    if (n < size) {
        if (fBufferLength > 0) {
            const VError error = fDesc->PutData(fBuffer, static_cast<size_t>(fBufferLength), fBufferStart);
            if (error != VE_OK)
                return error;
            fBufferLength = 0;
        }
        const size_t remaining = size - n;
        const int64 at = position + static_cast<int64>(n);
        if (static_cast<uint64>(remaining) < static_cast<uint64>(fBufferCapacity)) {
            std::memcpy(fBuffer, bytes + n, remaining);
            fBufferStart = at;
            fBufferLength = static_cast<int64>(remaining);
        } else {
            fBufferLength = 0;
            const VError error = fDesc->PutData(bytes + n, remaining, at);
            if (error != VE_OK)
                return error;
        }
    }
    fSize = std::max<int64>(fSize, position + static_cast<int64>(size));
    return VE_OK;
}

VError VFileStream::DoFlush()
{
    if (fDesc == nullptr)
        return VE_OK;
    VError error = VE_OK;
    if (fBufferLength > 0)
        error = fDesc->PutData(fBuffer, static_cast<size_t>(fBufferLength), fBufferStart);
    const VError flushed = fDesc->Flush();
    if (error == VE_OK)
        error = flushed;
    fBufferStart = GetPos();
    fBufferLength = 0;
    return error;
}

VError VFileStream::DoSetPos(int64 position)
{
    if (IsWriting()) {
        VError flushed = VE_OK;
        // A move back, or within the buffered stretch, leaves the bytes pending; DoPutData writes
        // them out when the next bytes do not join them.
        if (position > fBufferStart + fBufferLength)
            flushed = DoFlush();
        VError sized = VE_OK;
        if (position > fSize) {
            sized = fDesc->SetSize(position);
            if (sized == VE_OK)
                fSize = position;
        }
        return flushed != VE_OK ? flushed : sized;
    }
    if (IsReading()) {
        if (position > fSize) {
            _ThrowError(VE_STREAM_EOF);
            return VE_STREAM_EOF;
        }
        return VE_OK;
    }
    return VE_OK;
}

VError VFileStream::DoSetSize(int64 size)
{
    if (fDesc == nullptr)
        return VE_STREAM_NOT_OPENED;
    // Cuts the buffered stretch to the new size, or a later flush would write past it and lengthen
    // the file again: start 1000, length 500 and size 1200 keep 200 bytes.
    if (fBufferStart >= size)
        fBufferLength = 0;
    else if (fBufferStart + fBufferLength > size)
        fBufferLength = size - fBufferStart;
    const VError error = fDesc->SetSize(size);
    if (error == VE_OK)
        fSize = size;
    return error;
}

int64 VFileStream::DoGetSize()
{
    return fSize;
}

}  // namespace vemo
