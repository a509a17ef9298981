#pragma once
// Blobs over memory: VBlobWithPtr owns a growable buffer; VConstBlobWithPtr
// shows bytes that belong to somebody else and refuses every change (vemo
// 204).

#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/values/VBlob.h"
#include "toolbox/values/VValueInfo.h"

namespace vemo {

class VBlobWithPtr : public VBlob {
public:
    // Empty, not null.
    VBlobWithPtr() = default;
    // A copy of the bytes; empty when the memory cannot be had.
    VBlobWithPtr(const void* data, size_t size);
    // A copy of the other's bytes and flags (dirty).
    VBlobWithPtr(const VBlobWithPtr& other);
    // The other's flags (dirty) and, when it is not null, a copy of its bytes.
    explicit VBlobWithPtr(const VBlob& other);
    VBlobWithPtr& operator=(const VBlobWithPtr&) = delete;
    ~VBlobWithPtr() override = default;

    // The bytes, or null when the blob is empty.
    const void* GetDataPtr() const { return fBuffer.GetDataPtr(); }

    size_t GetSize() const override;
    // Sets the size and the room to exactly `size` bytes (0 frees the
    // buffer); added bytes are not cleared; VE_MEMORY_FULL, blob unchanged, when
    // the memory cannot be had. The flags are not touched.
    VError SetSize(size_t size) override;
    VError GetData(void* buffer, size_t size, int32 offset, size_t* copied = nullptr) const override;
    // Bytes between the old end and the offset are not cleared. VE_MEMORY_FULL,
    // nothing copied, when the blob cannot grow; VE_INVALID_PARAMETER for a negative offset
    // or an end past the memory's reach, nothing changed.
    VError PutData(const void* data, size_t size, int32 offset) override;
    VError FromData(const void* data, size_t size) override;

    VValue* Clone() const override;
    // False unless the other is a VBlobWithPtr.
    bool FromValueSameKind(const VValue* other) override;
    // Equal sizes and bytes; false against a null blob or another class of
    // blob. This blob's own null flag is not looked at.
    bool EqualToSameKind(const VValue* other, bool diacritical) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    void GetValue(VValueSingle& out) const override;
    // The bytes of another VBlobWithPtr, without its null flag.
    void FromValue(const VValueSingle& value) override;
    // A new JSON blob object (class "Blob", see VJSONBlob) holding a copy of
    // the bytes, whatever the null flag; JSON null and vemo 100 (pushed)
    // when it cannot be made.
    VError GetJSONValue(VJSONValue& json, uint32 options) const override;
    // The bytes of a JSON blob object; any other JSON value empties the blob
    // and makes it null.
    VError FromJSONValue(const VJSONValue& json) override;

    // A length of 0 empties the blob; a negative length counts as 0.
    const void* LoadFromPtr(const void* data, bool reserved) override;
    void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const override;
    size_t GetSpace(uint64& extra, size_t maxBytes) const override;
    // Stream form: the length in the stream's byte order, then the bytes. A
    // negative length gives VE_MEMORY_FULL; a stream that ends before the bytes do
    // answers its error, the blob keeping what arrived. Memory grows with
    // the bytes that arrive, not with the length announced.
    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;

private:
    VMemoryBuffer<1024, 2, 1048576> fBuffer;
};

class VConstBlobWithPtr : public VBlob {
public:
    // The caller keeps the bytes alive and unchanged while the blob exists.
    VConstBlobWithPtr(const void* data, size_t size) : fData(data), fSize(size) {}
    VConstBlobWithPtr(const VConstBlobWithPtr& other);
    VConstBlobWithPtr& operator=(const VConstBlobWithPtr&) = delete;
    ~VConstBlobWithPtr() override = default;

    const void* GetDataPtr() const { return fData; }

    size_t GetSize() const override;
    VError GetData(void* buffer, size_t size, int32 offset, size_t* copied = nullptr) const override;
    // VE_STREAM_CANNOT_WRITE, nothing changed.
    VError SetSize(size_t size) override;
    VError PutData(const void* data, size_t size, int32 offset) override;
    VError FromData(const void* data, size_t size) override;
    VError ReadFromStream(VStream* stream, int32 param = 0) override;

    VValue* Clone() const override;
    // Only from another VConstBlobWithPtr: its pointer, size and null flag.
    bool FromValueSameKind(const VValue* other) override;
    void GetValue(VValueSingle& out) const override;
    // Nothing.
    void FromValue(const VValueSingle& value) override;
    // Reads nothing, answers null.
    const void* LoadFromPtr(const void* data, bool reserved) override;
    void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const override;
    size_t GetSpace(uint64& extra, size_t maxBytes) const override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;

private:
    const void* fData;
    size_t fSize;
};

// The info of kind 11: makes VBlobWithPtr values; the packed length is the
// only part to swap.
class VBlob_info : public VValueInfo_default<VBlobWithPtr, VK_BLOB> {
public:
    VValue* LoadFromPtr(const void* data, bool reserved) const override;
    void* ByteSwapPtr(void* data, bool fromNative) const override;
    // The length plus 4; a negative length counts as 0.
    size_t GetSizeOfValueDataPtr(const void* data) const override;
};

}  // namespace vemo
