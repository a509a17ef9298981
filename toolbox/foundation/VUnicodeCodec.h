#pragma once
// Conversions between UTF-16 text and the Unicode byte forms: UTF-16 in
// either byte order, UTF-32 in either byte order and UTF-8. Used by VString
// for its byte blocks and C strings.
//
// Decoding never fails: malformed input (an overlong or truncated UTF-8
// sequence, a byte that cannot start or continue one, a surrogate or
// out-of-range code point) becomes U+FFFD and decoding goes on with the next
// byte that could start a character. Encoding writes whole characters only
// and writes a lone surrogate as U+FFFD.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VUnicodeCodec {
public:
    VUnicodeCodec() = delete;

    // UTF-16 and UTF-32 in either order and UTF-8.
    static bool IsSupported(CharSet charSet);

    // An upper bound of the code units that `size` bytes decode to.
    static size_t MaxDecodedUnits(size_t size, CharSet charSet);
    // Decodes the bytes into `out`, which has room for MaxDecodedUnits code
    // units; answers the bytes used (whole units of the byte form) and stores
    // the code units written.
    static size_t Decode(const void* bytes, size_t size, CharSet charSet, UniChar* out, size_t* unitsWritten);

    // Encodes as many whole characters as fit in `size` bytes; with a null
    // `out` only counts, without a limit. Answers the bytes written and
    // stores the code units consumed when asked.
    static size_t Encode(const UniChar* units, size_t count, CharSet charSet, void* out, size_t size,
                         size_t* unitsRead);

    // Room-limited decoding for the text converters, which may see their
    // input in pieces. Decodes into at most `room` code units and never
    // splits a character. With `final` false a sequence that the end of the
    // input cuts short, and that more bytes could still complete, stays
    // unread for the next call; with `final` it becomes U+FFFD. Answer the
    // bytes read; store the code units written and, when given, whether some
    // input was replaced by U+FFFD.
    static size_t DecodeUTF8(const void* bytes, size_t size, UniChar* out, size_t room, bool final,
                             size_t* unitsWritten, bool* malformed = nullptr);
    // Whole 4-byte units only; a surrogate or a value above U+10FFFF becomes
    // U+FFFD.
    static size_t DecodeUTF32(const void* bytes, size_t size, bool bigEndian, UniChar* out, size_t room,
                              size_t* unitsWritten, bool* malformed = nullptr);
    // The UTF-8 form of one code point into out (room for 4 bytes); a
    // surrogate or a value above U+10FFFF gives the form of U+FFFD. Answers
    // the bytes written.
    static size_t EncodeCodePointUTF8(char32_t c, uint8* out);
};

}  // namespace vemo
