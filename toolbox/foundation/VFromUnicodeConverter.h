#pragma once
// A converter from UTF-16 code units to bytes in one character set.
//
// Converters are reference-counted and made with a count of 1, and keep no
// state from one call to the next. Output stops before the first character
// that does not fit.

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

class VFromUnicodeConverter : public VObject, public IRefCountable {
public:
    VFromUnicodeConverter() = default;
    ~VFromUnicodeConverter() override = default;
    VFromUnicodeConverter(const VFromUnicodeConverter&) = delete;
    VFromUnicodeConverter& operator=(const VFromUnicodeConverter&) = delete;

    // False for the converter of a character set that nothing converts.
    virtual bool IsValid() const { return true; }
    // Encodes as much as fits in destinationBytes bytes; unitsRead and
    // bytesWritten receive what was done. False when the conversion stopped
    // on something other than a full output (and was reported).
    virtual bool Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination,
                         size_t destinationBytes, size_t* bytesWritten) = 0;
    // The largest number of bytes that one code unit takes in the target, as
    // an estimate for sizing buffers.
    virtual int32 GetCharSize() const = 0;

    // Appends the encoded units at buffer + usedBytes, growing the block (a
    // memory-manager block, or null) as needed with extraBytes spare bytes at
    // its end; usedBytes ends after the bytes written. False when the block
    // cannot grow ("mem failure", VE_CONVERSION_FAILED) or Convert fails.
    bool ConvertRealloc(const UniChar* source, int32 sourceUnits, void*& buffer, size_t& usedBytes, size_t extraBytes);
    // The same after the buffer's contents; the buffer's size ends as its old
    // size + the bytes written + extraBytes.
    bool ConvertToBuffer(const UniChar* source, int32 sourceUnits, VMemoryBuffer<>& buffer, size_t extraBytes);
};

}  // namespace vemo
