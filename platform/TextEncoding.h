#pragma once
// Conversions between the text encodings of the system text-encoding table
// and UTF-16, in both directions.
//
// An encoding is named by its value: base | variant << 16 | format << 26
// (base 0x0100 is Unicode, whose format tells UTF-16, UTF-7, UTF-8 or
// UTF-32). Most encodings run on ICU's converters; Mac Arabic and Mac Hebrew,
// which ICU lacks, run on tables of our own.
//
// A converter keeps no state from one call to the next: each call starts in
// the encoding's initial state, so a stateful encoding (ISO-2022-JP, UTF-7)
// must come whole in one call. A call never splits a character: a partial
// character at the end of the input stays unread, and output stops before the
// first character that does not fit. A converter may be used by several
// threads at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vemo::platform {

constexpr std::uint32_t MakeTextEncoding(std::uint32_t base, std::uint32_t variant, std::uint32_t format)
{
    return (base & 0xFFFF) | ((variant & 0x3FF) << 16) | ((format & 0x3F) << 26);
}
constexpr std::uint32_t TextEncodingBase(std::uint32_t encoding)
{
    return encoding & 0xFFFF;
}
constexpr std::uint32_t TextEncodingFormat(std::uint32_t encoding)
{
    return (encoding >> 26) & 0x3F;
}

// The encoding that no converter serves.
inline constexpr std::uint32_t kTextEncodingUnknown = 0xFFFF;
inline constexpr std::uint32_t kTextEncodingUnicode = 0x0100;

class TextConverter {
public:
    enum class Status {
        kOK,            // all input read
        kOutputFull,    // stopped before a character that does not fit
        kPartialInput,  // the input ends inside a character, left unread
        kFailed,        // the converter failed; nothing is reported read
    };
    struct Result {
        Status status = Status::kOK;
        std::size_t read = 0;         // bytes (to UTF-16) or code units (from UTF-16)
        std::size_t written = 0;      // code units (to UTF-16) or bytes (from UTF-16)
        const char* error = nullptr;  // what failed, for kFailed
    };

    // A converter for the encoding, or null when none serves it.
    static std::unique_ptr<TextConverter> Open(std::uint32_t encoding);
    virtual ~TextConverter() = default;

    // Bytes to UTF-16. A byte sequence without a mapping becomes a
    // replacement character (U+FFFD, or the encoding's substitute).
    virtual Result ToUnicode(const void* bytes, std::size_t byteCount, char16_t* units, std::size_t unitRoom) = 0;
    // UTF-16 to bytes. A character without a mapping, or a lone surrogate,
    // becomes "?" in the encoding.
    virtual Result FromUnicode(const char16_t* units, std::size_t unitCount, void* bytes, std::size_t byteRoom) = 0;

    // The most bytes that one code point can take in the encoding,
    // including the escapes of a stateful encoding.
    virtual std::size_t MaxBytesPerCodePoint() const = 0;

    std::uint32_t GetEncoding() const { return fEncoding; }

protected:
    explicit TextConverter(std::uint32_t encoding) : fEncoding(encoding) {}

private:
    std::uint32_t fEncoding;
};

// The byte-to-code-point tables of the single-byte encodings that we map
// ourselves: 256 entries, 0xFFFD where a byte has no mapping. Null for any
// other encoding.
const char16_t* BuiltInByteTable(std::uint32_t encoding);

}  // namespace vemo::platform
