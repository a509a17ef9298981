#pragma once
// Writes a JSON value graph in the binary form that JSON text cannot carry:
// objects and arrays met more than once (shared or cyclic) become references
// to their first occurrence. The form (native byte order, no header, one
// root value):
//
//   tag 0 null, 1 false, 2 true, 7 undefined      nothing follows
//   tag 3 string      int32 n, n UTF-16 units
//   tag 4 number      8-byte double
//   tag 5 object      members (int16 n, n units of the name, the value),
//                     then an end mark: int16 -1, or int16 -3 with a uint32
//                     signature, an int64 length L and L payload bytes
//   tag 6 array       int32 count, count values
//   tag 8 date        int64 milliseconds (VTime::GetMilliseconds)
//   tag 0xFF          int32 n, n units of the JSON pointer text of the first
//                     occurrence ("#", then "/name" or "/index" per step,
//                     '~' written "~0", '/' "~1" and '%' "%25", since the
//                     reader percent-decodes reference texts)
//
// An object with a native part (IJSONObject) may have another value written
// in its place (IJSON_GetValueToWriteToBuffer). One whose native part has a
// binary signature writes its own properties only, then the end mark -3,
// the signature and what IJSON_WriteToBuffer appends (the int64 length and
// the payload; an empty payload when the part does not handle it). An
// object of a class other than the root "Object", without native part, ends
// with -3, '****' and its class: int16 count and units of the class's store
// name, then of the class name.
//
// A writer serves one value: the pointer texts of first occurrences only
// grow. Failures are pushed and returned; the buffer then holds what was
// written so far:
//   vemo 108 too little stack left (10239 bytes or less) or nesting deeper
//            than kMaxDepth
//   vemo 3   a property, class or store name longer than 32767 code units
//            (its length field is a signed 16-bit count)
//   vemo 100 the buffer cannot grow
//   vemo 915 a native part with a signature that writes no payload
//   the error of a native part's payload writer

#include <unordered_map>

#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VJSONArray;
class VJSONClass;
class VJSONObject;
class VJSONValue;

class VJSONBinaryWriter : public VObject {
public:
    using Buffer = VMemoryBuffer<1024, 2, 1048576>;

    // Containers nest at most this deep.
    static constexpr int32 kMaxDepth = 1024;

    // The options are kept; no bit is read.
    explicit VJSONBinaryWriter(uint32 options) : fOptions(options) {}

    // Appends the value's form.
    VError StreamValue(const VJSONValue& value, Buffer& buffer);
    // The same for a container given directly; a null one writes tag 0.
    VError StreamObject(const VJSONObject* object, Buffer& buffer);
    VError StreamArray(const VJSONArray* array, Buffer& buffer);

    uint32 GetOptions() const noexcept { return fOptions; }

private:
    // One step of the path from the root: a property name, or (null name) an
    // array index.
    struct PathPart {
        const PathPart* fParent;
        const VString* fName;
        uint64 fIndex;
    };

    VError _StreamValue(const VJSONValue& value, Buffer& buffer, const PathPart* path, int32 depth);
    // Tag 0xFF and the pointer text when the container was met before; else
    // records its pointer text and answers false.
    bool _StreamReference(const void* container, Buffer& buffer, const PathPart* path, VError& error);
    VError _StreamObject(const VJSONObject* object, Buffer& buffer, const PathPart* path, int32 depth);
    VError _StreamArray(const VJSONArray* array, Buffer& buffer, const PathPart* path, int32 depth);
    // The end mark of a classed object: -3, '****' and the names.
    VError _StreamClassPayload(const VJSONClass& jsonClass, Buffer& buffer);
    static void BuildPathPointerString(const PathPart* path, VString& out);
    VError _Add(Buffer& buffer, const void* bytes, size_t size);
    VError _CheckStack(int32 depth);

    uint32 fOptions;
    std::unordered_map<const void*, VString> fFirstOccurrences;
};

}  // namespace vemo
