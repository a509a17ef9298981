#pragma once
// Stack objects that hold the bytes of one string converted to a character
// set, with an optional rewrite of its line endings. Up to 512 bytes live
// inside the object; longer output goes to a block of its own.

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VFromUnicodeConverter;

class StStringConverterBase : public VObject {
public:
    static constexpr size_t kInlineBytes = 512;

    StStringConverterBase(CharSet charSet, ECarriageReturnMode mode);
    StStringConverterBase(const StStringConverterBase& other);
    // Takes over a grown block; the source is left empty on its inline buffer.
    StStringConverterBase(StStringConverterBase&& other) noexcept;
    StStringConverterBase& operator=(const StStringConverterBase&) = delete;
    ~StStringConverterBase() override;

    // Whether the last conversion succeeded; on failure the output is empty
    // (and terminated).
    bool IsOK() const { return fSuccess; }
    // The bytes produced, the terminator not included.
    size_t GetSize() const { return static_cast<size_t>(fOutputLength); }
    const char* GetCPointer() const { return fOutput; }

protected:
    // Converts into the output keeping `terminatorBytes` zero bytes after it.
    bool _ConvertString(const UniChar* units, int32 count, size_t terminatorBytes);

    char* fOutput;
    uint64 fOutputLength = 0;
    ECarriageReturnMode fMode;
    bool fSuccess = false;
    uint64 fCapacity = kInlineBytes;
    void* fGrown = nullptr;
    VFromUnicodeConverter* fConverter;
    char fInline[kInlineBytes];
};

template <typename T>
class StStringConverter;

// The bytes of a string as a C string (one zero byte after them).
template <>
class StStringConverter<char> : public StStringConverterBase {
public:
    StStringConverter(const VString& text, CharSet charSet, ECarriageReturnMode mode = eCRM_NATIVE);
    StStringConverter(const StStringConverter& other) = default;
    StStringConverter(StStringConverter&& other) noexcept = default;
    StStringConverter& operator=(const StStringConverter&) = delete;
    ~StStringConverter() override = default;

    // Converts another string; answers the output.
    const char* ConvertString(const VString& text);
};

}  // namespace vemo
