#pragma once
// A read-only stream over a block of memory that belongs to the caller.

#include "toolbox/files/VStream.h"

namespace vemo {

class VConstPtrStream : public VStream {
public:
    // The bytes are neither copied nor owned; they must outlive the stream.
    VConstPtrStream(const void* data, size_t size) : fData(data), fSize(static_cast<int64>(size)) {}

    UnderlyingData GetUnderlyingData() const override;

protected:
    VError DoOpenWriting() override;
    VError DoPutData(const void* data, size_t size) override;
    VError DoGetData(void* buffer, size_t* ioSize) override;
    int64 DoGetSize() override;
    VError DoSetSize(int64 size) override;
    VError DoSetPos(int64 position) override;

private:
    const void* fData;
    int64 fSize;
};

}  // namespace vemo
