/*
 * Moves bytes between memory and one open file, passing the platform calls an explicit offset each
 * time. Relative transfers start from fPosition and store the new position when they end; absolute
 * ones leave it alone. Long transfers run in pieces and yield to other tasks between them.
 * Platform error numbers pass through Posix, which turns 0 into VE_OK.
 */
#include "toolbox/files/mac/XMacFileDesc.h"

#include <algorithm>

#include "platform/Files.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

namespace {

VError Posix(int error)
{
    return error == 0 ? VE_OK : MakeVError(kSIGNATURE_POSIX, error);
}

}  // namespace

XMacFileDesc::~XMacFileDesc()
{
    platform::CloseFile(fDescriptor);
}

VError XMacFileDesc::GetSize(int64* out) const
{
    std::int64_t size = 0;
    const int error = platform::FileSizeOf(fDescriptor, size);
    if (out != nullptr)
        *out = size;
    return Posix(error);
}

VError XMacFileDesc::SetSize(int64 size) const
{
    return Posix(platform::SetFileSize(fDescriptor, size));
}

VError XMacFileDesc::GetData(void* buffer, size_t& ioCount, int64 offset, bool fromStart)
{
    if (!fromStart)
        offset += fPosition;
    const size_t wanted = ioCount;
    size_t total = 0;
    int error = 0;
    // A short read just goes round again for the rest. A request for 600000000 bytes asks for
    // 524288000, then 75712000; a request for 0 skips the loop and answers VE_OK.
    while (total < wanted) {
        if (total > 0)
            VTaskMgr::YieldNow();
        size_t done = 0;
        const size_t piece = std::min(wanted - total, kMaxPiece);
        error = platform::ReadFileAt(fDescriptor, static_cast<char*>(buffer) + total, piece,
                                     offset + static_cast<int64>(total), done);
        if (error != 0 || done == 0)
            break;
        total += done;
    }
    // Set before the error check, so the caller learns how much arrived even on failure.
    ioCount = total;
    if (!fromStart)
        fPosition = offset + static_cast<int64>(total);
    if (error != 0)
        return Posix(error);
    // With 30 bytes left, a request for 100 gives ioCount 30 and VE_STREAM_EOF.
    return total == wanted ? VE_OK : VE_STREAM_EOF;
}

VError XMacFileDesc::PutData(const void* data, size_t& ioCount, int64 offset, bool fromStart)
{
    if (!fromStart)
        offset += fPosition;
    const size_t wanted = ioCount;
    size_t total = 0;
    int error = 0;
    while (total < wanted) {
        if (total > 0)
            VTaskMgr::YieldNow();
        size_t done = 0;
        const size_t piece = std::min(wanted - total, kMaxPiece);
        error = platform::WriteFileAt(fDescriptor, static_cast<const char*>(data) + total, piece,
                                      offset + static_cast<int64>(total), done);
        if (error != 0)
            break;
        total += done;
    }
    // If the second piece fails, the first still counts in ioCount and in the relative position.
    ioCount = total;
    if (!fromStart)
        fPosition = offset + static_cast<int64>(total);
    return Posix(error);
}

VError XMacFileDesc::GetPos(int64* out) const
{
    if (out != nullptr)
        *out = fPosition;
    return VE_OK;
}

VError XMacFileDesc::SetPos(int64 offset, bool fromStart)
{
    // Makes no system call, so the offset is not checked against the file's size.
    fPosition = fromStart ? offset : fPosition + offset;
    return VE_OK;
}

VError XMacFileDesc::Flush() const
{
    return Posix(platform::SyncFile(fDescriptor));
}

}  // namespace vemo
