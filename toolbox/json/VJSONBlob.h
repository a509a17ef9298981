#pragma once
// The native class "Blob": an immutable run of bytes exposed as a JSON
// object of the class "Blob" whose native implementation is a VJSONBlob. A
// blob is a view (start and end offsets) on a SharedBuffer, so that slices
// share the bytes of their source. A blob object answers its "size" and its
// bytes by index, refuses every change, is not copied by clones, describes
// itself as "<n> bytes", and travels in the binary JSON form under the
// signature 'JBlb' (an int64 byte count, then the bytes).
//
// The class registers itself in the process class store on first use, with
// the instantiator do_instantiate ("new" with no parameter, or with a blob
// whose bytes it copies) and the member function "slice" (start and end,
// negative ones counting from the end). Without a class store blob objects
// have no class: their native part still answers, "slice" is not there.
//
// A blob is read-only, so it may be read from several tasks.

#include <vector>

#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/IJSONObject.h"

namespace vemo {

class SharedBuffer;
class VJSONValue;

class VJSONBlob : public VObject, public IJSONObject {
public:
    static constexpr uint32 kSignature = 0x4A426C62;  // 'JBlb'

    // Views bytes start to end of the buffer (retained when not null), one
    // reference for the creator. A null buffer is an empty blob.
    VJSONBlob(SharedBuffer* buffer, uint64 start, uint64 end);
    VJSONBlob(const VJSONBlob&) = delete;
    VJSONBlob& operator=(const VJSONBlob&) = delete;

    // ---- Blob objects ------------------------------------------------------
    // A new object of the class "Blob" around a copy of the bytes (no buffer
    // for 0 bytes), one reference for the caller; null with vemo 100 pushed
    // when the memory cannot be had.
    static VJSONObject* Create(const void* bytes, size_t count);
    // A new object of the class "Blob" around a slice (CreateSliceBlob).
    VJSONObject* CreateSlice(int64 start, int64 end) const;
    // The object's native implementation when it is a blob, else null.
    static VJSONBlob* CastJSONObject(const VJSONObject* object);
    // The this object of the call as a blob, or null.
    static VJSONBlob* GetThis(const IJSONFunctionContext* context);
    // The class object of "Blob", registered in the process class store on
    // first use; null without class store.
    static VRefPtr<VJSONObject> GetClass();
    // The creator of 'JBlb' payloads for VJSONObjectFactory: a blob of a
    // copy of the payload, and the class "Blob" in `outClassObject`; null
    // with vemo 100 pushed and stored in `outError` when the memory cannot
    // be had.
    static IJSONObject* CreateIJSONObject(VJSONObject* object, uint32 signature, const void* payload, size_t length,
                                          VRefPtr<VJSONObject>& outClassObject, VError* outError);
    // The instantiator: no parameter gives an empty blob, one blob parameter
    // a copy of its bytes (anything else: OSRT 54 and an empty blob), more
    // OSRT 58 and null.
    static VJSONObject* do_instantiate(VJSONObject* classObject, IJSONFunctionContext* context);
    // "slice": the start (default 0) and the end (default the size),
    // numbers truncated toward zero.
    static EJSONStatus do_slice(const VJSONObject* object, IJSONFunctionContext* context);

    // ---- The data ------------------------------------------------------------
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

    // ---- As the native implementation of its object ------------------------
    EJSONStatus IJSON_GetProperty(const VJSONObject* object, const VString& name, VJSONValue& out,
                                  VDBLanguageContext* context) const override;
    EJSONStatus IJSON_SetProperty(VJSONObject* object, const VString& name, const VJSONValue& value,
                                  VDBLanguageContext* context) override;
    EJSONStatus IJSON_Clone(const VJSONObject* object, VJSONCloner& cloner, VJSONValue& out,
                            VError& error) const override;
    uint32 IJSON_GetBinarySignature() const override;
    EJSONStatus IJSON_WriteToBuffer(Buffer& buffer, VError& error) const override;
    EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& names) const override;
    EJSONStatus IJSON_GetDescription(const VJSONObject* object, VString& out) const override;
    EJSONStatus IJSON_GetPropertyByIndex(const VJSONObject* object, size_t index, VJSONValue& out) const override;
    EJSONStatus IJSON_GetCountPropertiesByIndex(const VJSONObject* object, uint64& count) const override;
    bool IJSON_IsSharable(const VJSONObject* object, bool& flag) const override;

protected:
    ~VJSONBlob() override;

private:
    // Wraps the blob (its reference handed over) in a new object of the
    // class "Blob"; null for a null blob.
    static VJSONObject* _Wrap(VJSONBlob* blob);

    SharedBuffer* fBuffer;  // one reference, or null
    uint64 fStart;
    uint64 fEnd;
};

}  // namespace vemo
