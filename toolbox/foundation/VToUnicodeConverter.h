#pragma once
// A converter from bytes in one character set to UTF-16 code units.
//
// Converters are reference-counted and made with a count of 1. They keep no
// state from one call to the next: a character cut by the end of the input
// is left unread and must be passed again with the bytes that follow.

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

class VString;

class VToUnicodeConverter : public VObject, public IRefCountable {
public:
    VToUnicodeConverter() = default;
    ~VToUnicodeConverter() override = default;
    VToUnicodeConverter(const VToUnicodeConverter&) = delete;
    VToUnicodeConverter& operator=(const VToUnicodeConverter&) = delete;

    // False for the converter of a character set that nothing converts.
    virtual bool IsValid() const { return true; }
    // Appends the decoded bytes to the text; bytesRead (optional) receives
    // the bytes consumed. False when the text cannot grow or the conversion
    // failed, either pushing VE_CONVERSION_FAILED; the text keeps what was converted.
    virtual bool ConvertString(const void* source, size_t sourceBytes, size_t* bytesRead, VString& text);
    // Decodes as much as fits in destinationUnits code units. False when it
    // met input that it does not convert as such: replaced, skipped, or a
    // failure with nothing read, which the converter has reported.
    virtual bool Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                         int32 destinationUnits, int32* unitsWritten) = 0;
    // The size of one output code unit.
    virtual int32 GetCharSize() const { return 2; }
};

}  // namespace vemo
