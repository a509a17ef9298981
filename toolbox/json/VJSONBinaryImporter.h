#pragma once
// Reads one value of the binary JSON form (see VJSONBinaryWriter.h) back
// into a value graph. A reference (tag 0xFF) designates an object or array
// read earlier and is resolved through a VJSONPointerResolver over the root
// value, so the target is that same container, not a copy; containers are
// placed into their parent before they are filled, so that a reference
// inside them reaches them. A reference at the root reads as undefined.
//
// Read only: a tag from 9 to 0xFE is a value of a kind this reader does not
// define: a uint32 size counting itself and the bytes after it, skipped as a
// whole (the value is undefined); an int16 -2 right after tag 5, and an array
// count of -2, stand for undefined; other negative int16 values at a member
// position are skipped.
//
// Native payloads after an end mark -3: '****' names the class of the
// object (int16 count and units of the class store's name, then of the class
// name), looked up through VProcess::GetClassObject; any other signature
// goes to VJSONObjectFactory, whose creator makes the object's native part
// and may name its class. The object takes the class found, constructed as
// far as the class's depth. A class the process does not know, or a payload
// whose signature no creator handles, leaves the object plain, without
// error.
//
// Every count, length and size is checked against the bytes left before
// anything is sized from it, and the element counts of all the arrays being
// filled at once never exceed the bytes left (each element needs one at
// least), so memory stays proportional to the input. Errors, pushed and
// returned; the value then holds what was read so far:
//   vemo 200 the data ends before something the reader needs, or a count,
//            length or size is negative or points past the end
//   vemo 100 an array cannot be sized to its count
//   vemo 108 nesting deeper than VJSONBinaryWriter::kMaxDepth, or too little
//            stack left
//   the error of a native payload's creator

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VJSONArray;
class VJSONObject;
class VJSONPointerResolver;
class VJSONStamp;
class VJSONValue;

class VJSONBinaryImporter : public VObject {
public:
    // Over bytes that outlive the importer. The stamp record, when given, is
    // given to every object and array it makes.
    VJSONBinaryImporter(const void* data, size_t length, VJSONStamp* stamp = nullptr);
    ~VJSONBinaryImporter() override;
    VJSONBinaryImporter(const VJSONBinaryImporter&) = delete;
    VJSONBinaryImporter& operator=(const VJSONBinaryImporter&) = delete;

    // Reads the root value and everything under it. Null data gives
    // undefined and 0.
    VError GetValue(VJSONValue& out);

private:
    size_t _Left() const noexcept { return fLength - fPos; }
    bool _Read(void* out, size_t size);
    VError _Fail(VError error);
    VError _ReadUnits(int64 count, VString& out);

    // `isNewContainer` tells that the value is a new object or array whose
    // contents follow.
    VError _GetValue(VJSONValue& out, bool& isNewContainer);
    VError _GetValueContents(VJSONValue& value, int32 depth);
    VError _GetObjectContents(VJSONObject* object, int32 depth);
    VError _GetArrayContents(VJSONArray* array, int32 depth);
    // The '****' payload: the store and class names, and the class object
    // they name (null when the process knows none).
    void _CreateObjectWithClass(VJSONObject* object, const uint8* payload, size_t length,
                                VRefPtr<VJSONObject>& outClassObject);

    VJSONStamp* fStamp;  // one reference, or null
    size_t fPos = 0;
    const uint8* fStart;
    size_t fLength;
    // Elements of the arrays being filled that are not read yet: each needs
    // one byte at least of what is left.
    size_t fPromised = 0;
    VJSONPointerResolver* fResolver = nullptr;  // one reference, once the root is read
};

}  // namespace vemo
