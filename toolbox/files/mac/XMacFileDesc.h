#pragma once
// The platform half of an open file: the POSIX descriptor (owned) and a
// position of its own, which only the relative operations move. Each
// operation answers 0, vemo 200 for a read that met the end of the file, or
// the POSIX error form ("POSX" and errno).

#include <cstddef>

#include "toolbox/foundation/VObject.h"

namespace vemo {

class XMacFileDesc : public VObject {
public:
    explicit XMacFileDesc(int32 descriptor) : fDescriptor(descriptor) {}
    XMacFileDesc(const XMacFileDesc&) = delete;
    XMacFileDesc& operator=(const XMacFileDesc&) = delete;
    // Closes the descriptor.
    ~XMacFileDesc() override;

    int32 GetDescriptor() const { return fDescriptor; }
    VError GetSize(int64* out) const;
    VError SetSize(int64 size) const;
    // Without fromStart the offset counts from the position, which then
    // advances by the bytes moved. ioCount: asked in, moved out.
    VError GetData(void* buffer, size_t& ioCount, int64 offset, bool fromStart);
    VError PutData(const void* data, size_t& ioCount, int64 offset, bool fromStart);
    VError GetPos(int64* out) const;
    VError SetPos(int64 offset, bool fromStart);
    VError Flush() const;

    // The largest single transfer; other tasks run between the pieces.
    static constexpr size_t kMaxPiece = 524288000;

private:
    int32 fDescriptor;
    int64 fPosition = 0;
};

}  // namespace vemo
