#pragma once
// A stream over a file, through an open-file descriptor and a buffer from
// the memory manager. Reading, the buffer caches a stretch of the file
// (the whole file when it is smaller than the wanted size); writing, it
// collects bytes that reach the file when it fills, when the position moves
// past them, on Flush and on CloseWriting. Requests larger than the buffer
// bypass it; when memory runs short the buffer is halved until one fits,
// and without any the stream works straight through its descriptor.
//
// The stream holds the file open only between an open and its close;
// opened for writing it holds a shared advisory lock on the file. Its size
// never shrinks below the file's size at opening unless SetSize says so:
// rewrite a shorter content with kFileOptionReplace or SetSize.
// Deleting a stream that is open for writing closes the file without
// writing what is still buffered.

#include <cstddef>

#include "toolbox/files/VStream.h"

namespace vemo {

class VFile;
class VFileDesc;

class VFileStream : public VStream {
public:
    // Retains the file; `options` are the file option bits of opening for
    // writing (kFileOptionCreate, kFileOptionReplace, ...).
    explicit VFileStream(const VFile* file, uint32 options = 0);
    ~VFileStream() override;

    // The buffer size of later opens; an open stream flushes what it holds
    // for writing and takes a new buffer of that size at once.
    void SetBufferSize(size_t size);
    // A buffer of `size` bytes (the wanted size when 0 or larger) when the
    // stream has none.
    void AllocateBuffer(size_t size);
    void ReleaseBuffer();

    size_t GetBufferCapacity() const { return static_cast<size_t>(fBufferCapacity); }

protected:
    VError DoOpenReading() override;
    VError DoOpenWriting() override;
    VError DoCloseReading() override;
    VError DoCloseWriting(bool setSize) override;
    VError DoPutData(const void* data, size_t size) override;
    VError DoGetData(void* buffer, size_t* ioSize) override;
    int64 DoGetSize() override;
    VError DoSetSize(int64 size) override;
    VError DoSetPos(int64 position) override;
    VError DoFlush() override;

private:
    // Tries `capacity` bytes, halving while memory is short; 0 when not
    // even one byte can be had.
    void _Allocate(int64 capacity);
    void _CloseDescriptor();

    const VFile* fFile;          // one reference
    VFileDesc* fDesc = nullptr;  // owned; null while closed
    int64 fSize = 0;
    int64 fBufferStart = 0;
    int64 fBufferLength = 0;
    int64 fBufferCapacity = 0;
    uint64 fWantedBufferSize = 32768;
    uint8* fBuffer = nullptr;
    uint32 fOptions;
};

}  // namespace vemo
