#pragma once
// The system converters: a character set of the system text-encoding table
// converted by the platform's text-encoding converter, to UTF-16
// (XMacToUnicodeConverter) and from it (XMacFromUnicodeConverter).

#include <memory>

#include "toolbox/foundation/VFromUnicodeConverter.h"
#include "toolbox/foundation/VToUnicodeConverter.h"

namespace vemo {

namespace platform {
class TextConverter;
}

class XMacToUnicodeConverter : public VToUnicodeConverter {
public:
    // The converter of the character set's platform text encoding; test
    // IsValid, since a set without one gives an invalid converter.
    explicit XMacToUnicodeConverter(CharSet charSet);
    ~XMacToUnicodeConverter() override;

    bool IsValid() const override;
    // A character cut by the end of the input stays unread; a platform
    // failure pushes VE_CONVERSION_FAILED and reports nothing read or written.
    bool Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                 int32 destinationUnits, int32* unitsWritten) override;

    // The platform text encoding of a character set (base | variant << 16 |
    // format << 26); 0xFFFF for a set without one.
    static uint32 CharSetToTextEncoding(CharSet charSet);
    uint32 GetTextEncoding() const { return fEncoding; }

private:
    uint32 fEncoding;
    std::unique_ptr<platform::TextConverter> fConverter;
};

class XMacFromUnicodeConverter : public VFromUnicodeConverter {
public:
    explicit XMacFromUnicodeConverter(CharSet charSet);
    ~XMacFromUnicodeConverter() override;

    bool IsValid() const override;
    // A character that the target cannot represent is written as "?" and
    // the conversion goes on; a platform failure pushes VE_CONVERSION_FAILED and
    // reports nothing read or written.
    bool Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination, size_t destinationBytes,
                 size_t* bytesWritten) override;
    // By the encoding's Unicode format: 2 for UTF-16 and for every
    // non-Unicode encoding, 1 for UTF-7 and UTF-8, 4 for UTF-32.
    int32 GetCharSize() const override;

    uint32 GetTextEncoding() const { return fEncoding; }

private:
    uint32 fEncoding;
    std::unique_ptr<platform::TextConverter> fConverter;
};

}  // namespace vemo
