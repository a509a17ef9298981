#pragma once
// The value of kind 11: a run of bytes of any length, read and written at an
// offset. Blobs cannot be ordered: comparing one with any value gives -1000,
// and only equality of contents is defined. Offsets are 0-based; a negative
// offset is refused.

#include "toolbox/values/VValueSingle.h"

namespace vemo {

class VBlob_info;

class VBlob : public VValueSingle {
public:
    VBlob() = default;
    VBlob(const VBlob&) = default;
    VBlob& operator=(const VBlob&) = default;
    ~VBlob() override = default;

    virtual size_t GetSize() const = 0;
    virtual VError SetSize(size_t size) = 0;
    // Copies at most `size` bytes from the offset into the buffer; `copied`
    // (optional) receives the count. VE_STREAM_EOF when fewer than `size` bytes
    // were there.
    virtual VError GetData(void* buffer, size_t size, int32 offset, size_t* copied = nullptr) const = 0;
    // Writes the bytes at the offset, growing the blob as needed.
    virtual VError PutData(const void* data, size_t size, int32 offset) = 0;
    // Replaces the content by the bytes.
    virtual VError FromData(const void* data, size_t size);

    const VValueInfo* GetValueInfo() const override;
    // Empty, not null (unless the blob cannot change).
    void Clear() override;
    // Nothing read or written; null answered. The concrete blobs have the
    // packed form: a signed 32-bit length n, then n bytes.
    const void* LoadFromPtr(const void* data, bool reserved) override;
    void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const override;
    size_t GetSpace(uint64& extra, size_t maxBytes) const override = 0;
    VValue* Clone() const override = 0;
    size_t GetFullSpaceOnDisk(uint64& extra) const override;
    bool CanBeEvaluated() const override;
    void GetValue(VValueSingle& out) const override;
    void FromValue(const VValueSingle& value) override;
    // -1000.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical) const override;

    static const VBlob_info sInfo;

protected:
    // A blob that becomes null loses its bytes.
    void DoNullChanged() override;
};

}  // namespace vemo
