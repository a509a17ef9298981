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
};

}  // namespace vemo
