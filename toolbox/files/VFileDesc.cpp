/*
 * Reads, writes, sizes and positions an open file through its platform half, and turns platform
 * failures into file errors that name the file. Success and codes that are not platform errors are
 * passed back with nothing pushed, except that some transfers also report the end of the stream as
 * an error.
 */
#include "toolbox/files/VFileDesc.h"

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileError.h"

namespace vemo {

// The reference keeps the file alive for as long as a later failure may have to name it; a null
// file is accepted.
VFileDesc::VFileDesc(const VFile* file, int32 descriptor, FileAccess access)
    : fAccess(access), fFile(file), fImpl(descriptor)
{
    if (fFile != nullptr)
        fFile->Retain();
}

VFileDesc::~VFileDesc()
{
    if (fFile != nullptr)
        fFile->Release();
}

// Success comes back unchanged, so callers can wrap a platform call directly without testing its
// result first.
VError VFileDesc::_Fail(VError result, VError defaultCode) const
{
    if (!IsPlatformError(result))
        return result;
    StThrowError<VFileError> error(fFile, defaultCode, result);
    return error->GetError();
}

// Unlike _Fail, this also makes an error of VE_STREAM_EOF, so a caller that treats the end as
// normal must return before calling it.
VError VFileDesc::_FailTransfer(VError result, VError defaultCode, size_t count, int64 offset) const
{
    if (!IsPlatformError(result) && result != VE_STREAM_EOF)
        return result;
    StThrowError<VFileError> error(fFile, defaultCode, result);
    error->SetLong(VString("count"), static_cast<int32>(count));
    error->SetLong8(VString("offset"), offset);
    int64 size = 0;
    // Asks the platform half rather than this class's GetSize, which would push a second error if
    // the size cannot be read.
    if (fImpl.GetSize(&size) == VE_OK)
        error->SetLong8(VString("size"), size);
    return error->GetError();
}

int64 VFileDesc::GetSize() const
{
    int64 size = 0;
    const VError result = fImpl.GetSize(&size);
    if (result != VE_OK) {
        // The code is dropped, so a caller sees 0 both for a failure and for an empty file; only
        // the pushed error tells them apart.
        _Fail(result, VE_FILE_CANNOT_GET_SIZE);
        return 0;
    }
    return size;
}

VError VFileDesc::SetSize(int64 size) const
{
    const VError result = fImpl.SetSize(size);
    if (!IsPlatformError(result))
        return result;
    StThrowError<VFileError> error(fFile, VE_FILE_CANNOT_SET_SIZE, result);
    error->SetLong8(VString("size"), size);
    return error->GetError();
}

VError VFileDesc::GetData(void* buffer, size_t count, int64 offset, size_t* outCount) const
{
    // Goes in as the bytes wanted and comes back as the bytes moved, which are handed out even
    // when the read fails.
    size_t moved = count;
    const VError result = fImpl.GetData(buffer, moved, offset, true);
    if (outCount != nullptr)
        *outCount = moved;
    if (result == VE_OK)
        return VE_OK;
    return _FailTransfer(result, VE_FILE_CANNOT_READ, count, offset);
}

VError VFileDesc::GetDataAtPos(void* buffer, size_t count, int64 offset, size_t* outCount) const
{
    // Taken before the read, which may move the position, so that an error can give an absolute
    // offset: position 100 with offset 20 is reported as 120.
    int64 position = 0;
    fImpl.GetPos(&position);
    size_t moved = count;
    const VError result = fImpl.GetData(buffer, moved, offset, false);
    if (outCount != nullptr)
        *outCount = moved;
    // Here the end of the stream is an ordinary answer with no error pushed, whereas GetData
    // reports it through _FailTransfer.
    if (result == VE_OK || result == VE_STREAM_EOF)
        return result;
    return _FailTransfer(result, VE_FILE_CANNOT_READ, count, position + offset);
}

VError VFileDesc::PutData(const void* data, size_t count, int64 offset, size_t* outCount) const
{
    size_t moved = count;
    const VError result = fImpl.PutData(data, moved, offset, true);
    if (outCount != nullptr)
        *outCount = moved;
    if (result == VE_OK)
        return VE_OK;
    return _FailTransfer(result, VE_FILE_CANNOT_WRITE, count, offset);
}

VError VFileDesc::PutDataAtPos(const void* data, size_t count, int64 offset, size_t* outCount) const
{
    // As in GetDataAtPos, the starting position is needed to turn the relative offset into an
    // absolute one for the error.
    int64 position = 0;
    fImpl.GetPos(&position);
    size_t moved = count;
    const VError result = fImpl.PutData(data, moved, offset, false);
    if (outCount != nullptr)
        *outCount = moved;
    if (result == VE_OK)
        return VE_OK;
    return _FailTransfer(result, VE_FILE_CANNOT_WRITE, count, position + offset);
}

int64 VFileDesc::GetPos() const
{
    int64 position = 0;
    const VError result = fImpl.GetPos(&position);
    if (result != VE_OK) {
        _Fail(result, VE_FILE_CANNOT_GET_POSITION);
        return 0;
    }
    return position;
}

VError VFileDesc::SetPos(int64 offset, bool fromStart) const
{
    return _Fail(fImpl.SetPos(offset, fromStart), VE_FILE_CANNOT_SET_POSITION);
}

VError VFileDesc::Flush() const
{
    return _Fail(fImpl.Flush(), VE_FILE_CANNOT_FLUSH);
}

}  // namespace vemo
