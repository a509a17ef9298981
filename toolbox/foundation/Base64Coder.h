#pragma once
// Base64 text of bytes, in the two alphabets of RFC 4648: the standard one
// ("+" and "/", padded with "=") and the URL and file-name safe one ("-" and
// "_", never padded). Results go into a memory buffer.

#include <array>

#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VString;

class Base64Coder {
public:
    Base64Coder() = delete;

    using Buffer = VMemoryBuffer<>;
    // Indexed by a character byte: its 6-bit value, or kNotInAlphabet.
    using InverseTable = std::array<uint8, 256>;
    static constexpr uint8 kNotInAlphabet = 255;

    static constexpr char sBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr char sBase64URLAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // "=" is in neither alphabet: it maps to kNotInAlphabet in both tables.
    static const InverseTable sBase64Inverse;
    static const InverseTable sBase64URLInverse;

    // Replaces the output's contents with the Base64 text of the bytes.
    // `lineLength` is the number of 4-character groups per line, lines being
    // separated by CR LF; 0 or less writes one line, and the URL form never
    // wraps. The output block gets four bytes a group and two a full line,
    // allocated once; the output's size counts the bytes written. Empty
    // input gives an empty output; null data with a non-zero length, a length
    // whose text would not fit in memory, or a failed allocation fail with an
    // empty output (no block).
    static bool _Encode(const void* data, size_t length, Buffer& out, int32 lineLength, bool urlSafe);

    // Decodes with _DecodeBase64 or _DecodeBase64URL. On failure the output
    // is emptied and its block freed, unless `keepPartial` is set: it then
    // holds the bytes of the whole groups decoded before the failure.
    static bool Decode(const char* text, size_t length, Buffer& out, bool urlSafe, bool keepPartial);

    // Standard form. Spaces, tabs, CRs and LFs anywhere are skipped; the
    // rest must be whole groups of four characters, padding included, and
    // the unused bits of a padded last group must be 0. The output's size is
    // the number of bytes decoded, also on failure.
    static bool _DecodeBase64(const char* text, size_t length, Buffer& out);
    // URL form: no character is skipped, and the last group is written
    // without padding (two or three characters; the unused bits must be 0).
    static bool _DecodeBase64URL(const char* text, size_t length, Buffer& out);

    // Decodes up to `quadCount` groups of four characters from
    // text[textPosition] into output[outputPosition], moving both positions
    // past each whole group. Stops with false at the first character the
    // table does not know, the text position then just past that character
    // and the output position after the last whole group. True when every
    // group was decoded (also for none).
    static bool _DecodeQuads(const InverseTable& inverse, const char* text, size_t quadCount, uint8* output,
                             size_t& textPosition, size_t& outputPosition);

    // Writes 2 x length lower-case hexadecimal digits into `out` (which must
    // have room for them; no terminating zero), the high half of each byte
    // first.
    static void _EncodeHexa(const void* bytes, size_t length, char* out);

    // The text of a checksum: Base64 (standard form, one line) or 2 x length
    // lower-case hexadecimal digits. The string is cleared first and stays
    // empty when the text cannot be made or held.
    static void DO_EncodeChecksumBase64(const void* bytes, size_t length, VString& out);
    static void DO_EncodeChecksumHexa(const void* bytes, size_t length, VString& out);
};

}  // namespace vemo
