#pragma once
// A stream over a growable block of memory that it owns. Setting the size or
// the position past the end grows the block with zero bytes.

#include "toolbox/files/VStream.h"
#include "toolbox/foundation/VMemoryBuffer.h"

namespace vemo {

class VPtrStream : public VStream {
public:
    VPtrStream() = default;

    UnderlyingData GetUnderlyingData() const override;
    const void* GetDataPtr() const { return fBuffer.GetDataPtr(); }
    uint64 GetDataSize() const { return fBuffer.GetDataSize(); }

protected:
    VError DoPutData(const void* data, size_t size) override;
    VError DoGetData(void* buffer, size_t* ioSize) override;
    int64 DoGetSize() override;
    VError DoSetSize(int64 size) override;
    VError DoSetPos(int64 position) override;

private:
    VMemoryBuffer<> fBuffer;
};

}  // namespace vemo
