#pragma once
// A stream over the bytes of a blob value. Made without a blob, the stream
// keeps an empty blob of its own in memory and deletes it with itself; a
// blob given to it stays the caller's, who keeps it alive for the stream's
// life.
//
// A blob takes its offsets as signed 32-bit numbers: the stream reaches at
// most 2^31 - 1 bytes, and moving, sizing or writing beyond that gives vemo 3.
// Setting the size or the position past the end grows the blob with zero
// bytes.

#include "toolbox/files/VStream.h"

namespace vemo {

class VBlob;

class VBlobStream : public VStream {
public:
    explicit VBlobStream(VBlob* blob = nullptr);
    ~VBlobStream() override;

protected:
    VError DoPutData(const void* data, size_t size) override;
    VError DoGetData(void* buffer, size_t* ioSize) override;
    int64 DoGetSize() override;
    VError DoSetSize(int64 size) override;
    VError DoSetPos(int64 position) override;

private:
    // Grows the blob to `size` bytes, the new ones zero.
    VError _GrowTo(int64 size);

    VBlob* fBlob;
    bool fOwnsBlob;
};

}  // namespace vemo
