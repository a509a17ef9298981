#pragma once
// The data of a JSON blob: an immutable view (start and end offsets) on a
// SharedBuffer, so that slices share the bytes of their source. What a blob
// object answers as a JSON object is here: its "size", its bytes by index,
// its description, the refusal of every change, and its payload in the
// binary JSON form (signature 'JBlb': an int64 byte count, then the bytes).
//
// A blob is read-only, so it may be read from several tasks.

#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class SharedBuffer;
class VJSONValue;

class VJSONBlob : public VObject, public IRefCountable {
public:
    static constexpr uint32 kSignature = 0x4A426C62;  // 'JBlb'

    // Views bytes start to end of the buffer (retained when not null), one
    // reference for the creator. A null buffer is an empty blob.
    VJSONBlob(SharedBuffer* buffer, uint64 start, uint64 end);
    VJSONBlob(const VJSONBlob&) = delete;
    VJSONBlob& operator=(const VJSONBlob&) = delete;

    // A blob holding a copy of the bytes (no buffer for 0 bytes), one
    // reference for the caller; null with vemo 100 pushed when the memory
    // cannot be had.
    static VJSONBlob* CreateBlob(const void* bytes, size_t count);
    // A slice sharing this blob's buffer: a negative start or end counts
    // from the end (raised to 0), one past the size is the size; an end at
    // or before the start gives an empty blob. One reference for the caller.
    VJSONBlob* CreateSliceBlob(int64 start, int64 end) const;
    // The blob of a binary payload (the bytes after the byte count); null
    // with vemo 100 pushed and stored in `outError` when the memory cannot be
    // had.
    static VJSONBlob* CreateFromPayload(const void* payload, size_t length, VError* outError);

    uint64 GetSize() const noexcept { return fEnd - fStart; }
    // The first byte of the view, null for an empty blob.
    const uint8* GetBytes() const noexcept;
    SharedBuffer* GetBuffer() const noexcept { return fBuffer; }

    // "size".
    static const VString& KeySize();
    // "size" (compared exactly) gives the size as a number and true; any
    // other name false.
    bool GetNamedProperty(const VString& name, VJSONValue& out) const;
    // Appends "size".
    void GetPropertyNames(std::vector<VString>& names) const;
    // The byte (0 to 255) as a number; OSRT -10713 pushed and answered past
    // the end.
    VError GetByteAt(uint64 index, VJSONValue& out) const;
    // Blobs never change: OSRT -10702, pushed.
    static VError RefuseChange();
    // "%zu bytes".
    void GetDescription(VString& out) const;
    // Appends the int64 size and the bytes; vemo 100 pushed when the buffer
    // cannot grow.
    VError WritePayload(VMemoryBuffer<>& buffer) const;

protected:
    ~VJSONBlob() override;

private:
    SharedBuffer* fBuffer;  // one reference, or null
    uint64 fStart;
    uint64 fEnd;
};

}  // namespace vemo
