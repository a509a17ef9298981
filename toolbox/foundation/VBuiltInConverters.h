#pragma once
// The converters that the toolbox does itself: UTF-16 in the machine's byte
// order (null) and the opposite one (swap), UTF-32 and raw 32-bit units in
// either order, UTF-8, and the void converters of the character sets that
// nothing converts.
//
// The UTF decoders refuse malformed input (overlong and truncated UTF-8
// sequences, bad trailing bytes, surrogate code points, values above
// U+10FFFF): each bad sequence becomes U+FFFD and decoding goes on with the
// next byte that could start a character. The encoders write a lone
// surrogate as U+FFFD and never split a surrogate pair.

#include "toolbox/foundation/VFromUnicodeConverter.h"
#include "toolbox/foundation/VToUnicodeConverter.h"

namespace vemo {

// UTF-16 in the machine's byte order: a plain copy.
class VToUnicodeConverter_Null : public VToUnicodeConverter {
public:
    bool ConvertString(const void* source, size_t sourceBytes, size_t* bytesRead, VString& text) override;
    bool Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                 int32 destinationUnits, int32* unitsWritten) override;
};

class VFromUnicodeConverter_Null : public VFromUnicodeConverter {
public:
    bool Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination, size_t destinationBytes,
                 size_t* bytesWritten) override;
    int32 GetCharSize() const override { return 2; }
};

// UTF-16 in the byte order opposite to the machine's.
class VToUnicodeConverter_Swap : public VToUnicodeConverter {
public:
    bool ConvertString(const void* source, size_t sourceBytes, size_t* bytesRead, VString& text) override;
    bool Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                 int32 destinationUnits, int32* unitsWritten) override;
};

class VFromUnicodeConverter_Swap : public VFromUnicodeConverter {
public:
    bool Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination, size_t destinationBytes,
                 size_t* bytesWritten) override;
    int32 GetCharSize() const override { return 2; }
};

// UTF-32; with the flag the units are big-endian, else in the machine's order.
class VToUnicodeConverter_UTF32 : public VToUnicodeConverter {
public:
    explicit VToUnicodeConverter_UTF32(bool swap) : fSwap(swap) {}
    bool Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                 int32 destinationUnits, int32* unitsWritten) override;

private:
    bool fSwap;
};

class VFromUnicodeConverter_UTF32 : public VFromUnicodeConverter {
public:
    explicit VFromUnicodeConverter_UTF32(bool swap) : fSwap(swap) {}
    bool Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination, size_t destinationBytes,
                 size_t* bytesWritten) override;
    int32 GetCharSize() const override { return 4; }

private:
    bool fSwap;
};

// 32-bit units each taken as one UTF-16 code unit (its low 16 bits), with no
// surrogate handling; with the flag big-endian.
class VToUnicodeConverter_UTF32_Raw : public VToUnicodeConverter {
public:
    explicit VToUnicodeConverter_UTF32_Raw(bool swap) : fSwap(swap) {}
    bool ConvertString(const void* source, size_t sourceBytes, size_t* bytesRead, VString& text) override;
    bool Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                 int32 destinationUnits, int32* unitsWritten) override;

private:
    bool fSwap;
};

class VFromUnicodeConverter_UTF32_Raw : public VFromUnicodeConverter {
public:
    explicit VFromUnicodeConverter_UTF32_Raw(bool swap) : fSwap(swap) {}
    bool Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination, size_t destinationBytes,
                 size_t* bytesWritten) override;
    int32 GetCharSize() const override { return 4; }

private:
    bool fSwap;
};

class VToUnicodeConverter_UTF8 : public VToUnicodeConverter {
public:
    bool ConvertString(const void* source, size_t sourceBytes, size_t* bytesRead, VString& text) override;
    bool Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                 int32 destinationUnits, int32* unitsWritten) override;
};

class VFromUnicodeConverter_UTF8 : public VFromUnicodeConverter {
public:
    // A null destination counts the bytes without a limit.
    bool Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination, size_t destinationBytes,
                 size_t* bytesWritten) override;
    int32 GetCharSize() const override { return 1; }
    // 32-bit units to UTF-8: each unit is a code point, except that a high
    // surrogate followed by a low one makes a pair; a lone surrogate or a
    // value above U+10FFFF is written as U+FFFD. A value of 0x80000000 or
    // more stops the conversion with false.
    bool ConvertFrom_wchar(const wchar_t* source, int32 sourceUnits, int32* unitsRead, void* destination,
                           size_t destinationBytes, size_t* bytesWritten);
};

// A character set that nothing converts: nothing is read or written.
class VToUnicodeConverter_Void : public VToUnicodeConverter {
public:
    bool IsValid() const override { return false; }
    // Pushes VE_CONVERSION_FAILED for a non-empty input.
    bool Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                 int32 destinationUnits, int32* unitsWritten) override;
    int32 GetCharSize() const override { return 1; }
};

class VFromUnicodeConverter_Void : public VFromUnicodeConverter {
public:
    bool IsValid() const override { return false; }
    // Pushes VE_CONVERSION_FAILED for a non-empty input.
    bool Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination, size_t destinationBytes,
                 size_t* bytesWritten) override;
    int32 GetCharSize() const override { return 2; }
};

}  // namespace vemo
