/*
 * Converts between UTF-16 units and UTF-16, UTF-32 or UTF-8 bytes. The public methods choose by
 * character set and hand UTF-8 and UTF-32 to file-local loops, which advance one index for the
 * input and one for the output and report both. A loop that runs out of room stops before the
 * character that does not fit, so the caller can go on from the reported position. UTF-8 decoding
 * tries a fast path for common forms first and leaves the rest to general steps. Nothing is kept
 * between calls.
 */
#include "toolbox/foundation/VUnicodeCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/UTF8.h"

namespace vemo {

namespace {

using platform::PutUTF8;

constexpr char32_t kReplacement = 0xFFFD;
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

inline bool IsHighSurrogate(uint32 c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

inline bool IsLowSurrogate(uint32 c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Writes one or two units without a bound test, so the caller makes room first. U+1F600 less
// 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten, 0x200, give DE00.
inline UniChar* PutCodePoint(UniChar* out, char32_t c)
{
    if (c < 0x10000) {
        *out++ = static_cast<UniChar>(c);
    } else {
        c -= 0x10000;
        *out++ = static_cast<UniChar>(0xD800 + (c >> 10));
        *out++ = static_cast<UniChar>(0xDC00 + (c & 0x3FF));
    }
    return out;
}

// Whether the set's multi-byte units are stored opposite to the machine.
bool NeedsSwap(CharSet charSet)
{
    // Any set but the two named here counts as little-endian. On a little-endian machine a
    // big-endian set compares true with true and swaps; on a big-endian machine the little-endian
    // sets swap.
    const bool bigEndian = charSet == VTC_UTF_16_BIGENDIAN || charSet == VTC_UTF_32_BIGENDIAN;
    return bigEndian == kLittleEndian;
}

constexpr uint64 kHighBits = 0x8080808080808080ULL;

// Widens a run of ASCII bytes; answers how many were copied (a multiple of 8,
// at most min(size, room)).
inline size_t WidenASCII(const uint8* in, size_t size, UniChar* out, size_t room)
{
    // Rounds down to whole words, so size 20 and room 13 give 8. ASCII bytes before a non-ASCII
    // one in the same word stay for the caller to copy singly.
    const size_t limit = std::min(size, room) & ~static_cast<size_t>(7);
    size_t i = 0;
    for (; i < limit; i += 8) {
        uint64 word;
        std::memcpy(&word, in + i, 8);
        if ((word & kHighBits) != 0)
            break;
        for (size_t k = 0; k < 8; ++k)
            out[i + k] = in[i + k];
    }
    return i;
}

// Decodes the common well-formed forms (ASCII, eight bytes at a time when
// they come so, and the two- and three-byte forms) while at least eight
// bytes and eight units of room are left, so that no step needs a bound
// test of its own. Stops before anything else: a four-byte form, a
// malformed sequence or the end zone, which the caller's general steps
// decode.
inline void DecodeCommonUTF8(const uint8* in, size_t size, UniChar* out, size_t room, size_t& i, size_t& o)
{
    // Needs i <= size and o <= room, since the subtractions are unsigned. Each step uses at most
    // the eight loaded bytes and writes at most eight units.
    while (size - i >= 8 && room - o >= 8) {
        uint64 word;
        std::memcpy(&word, in + i, 8);
        if ((word & kHighBits) == 0) {
            for (size_t k = 0; k < 8; ++k)
                out[o + k] = in[i + k];
            i += 8;
            o += 8;
            continue;
        }
        const uint32 lead = in[i];
        if (lead < 0x80) {
            // The ASCII bytes before the first one with its high bit set.
            size_t ascii = 1;
            // On a little-endian machine the first byte is the lowest, so bytes 41 42 C3 have
            // their first high bit at bit 23, and 23 / 8 = 2 units are copied. A big-endian
            // machine takes one byte a turn.
            if constexpr (std::endian::native == std::endian::little)
                ascii = static_cast<size_t>(std::countr_zero(word & kHighBits)) / 8;
            for (size_t k = 0; k < ascii; ++k)
                out[o + k] = in[i + k];
            i += ascii;
            o += ascii;
            continue;
        }
        if constexpr (std::endian::native == std::endian::little) {
            // Two three-byte forms in a row, the run of CJK text: one test
            // of the word's lead and trailing bits for both.
            constexpr uint64 kTwoThreeMask = 0x0000C0C0F0C0C0F0ULL;
            // The test wants a lead from E0 to EF at bytes 0 and 3 and trailing bytes from 80 to
            // BF at 1, 2, 4 and 5; bytes 6 and 7 are not looked at.
            constexpr uint64 kTwoThreeForms = 0x00008080E08080E0ULL;
            if ((word & kTwoThreeMask) == kTwoThreeForms) {
                // The shifts drop the form bits and close the gaps: E4 B8 AD gives 0x4000, 0xE00
                // and 0x2D, together U+4E2D.
                const auto first = static_cast<uint32>(((word & 0x0F) << 12) | ((word >> 2) & 0x0FC0) |
                                                       ((word >> 16) & 0x3F));
                const auto second = static_cast<uint32>(((word >> 12) & 0xF000) | ((word >> 26) & 0x0FC0) |
                                                        ((word >> 40) & 0x3F));
                // The bit test lets overlong forms and surrogates through, so both values are
                // checked; D800 to DFFF share their top five bits. When either value fails, the
                // single step below still takes a good first one.
                if (first >= 0x800 && second >= 0x800 && (first & 0xF800) != 0xD800 &&
                    (second & 0xF800) != 0xD800) {
                    out[o] = static_cast<UniChar>(first);
                    out[o + 1] = static_cast<UniChar>(second);
                    i += 6;
                    o += 2;
                    continue;
                }
            }
        }
        const uint32 b1 = in[i + 1];
        if ((lead & 0xF0) == 0xE0) {
            // Valid unless overlong (below U+0800) or a surrogate, which
            // the E0 and ED leads would otherwise let through.
            const uint32 b2 = in[i + 2];
            const uint32 value = ((lead & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
            if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80 || value < 0x800 || (value & 0xF800) == 0xD800)
                return;
            out[o++] = static_cast<UniChar>(value);
            i += 3;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            if (lead < 0xC2 || (b1 & 0xC0) != 0x80)
                return;
            out[o++] = static_cast<UniChar>(((lead & 0x1F) << 6) | (b1 & 0x3F));
            i += 2;
            continue;
        }
        return;
    }
}

// Answers the bytes read, which fall short of size when the room runs out or, with final false,
// when the last sequence is cut. At the top of each pass i stands at the start of a sequence.
size_t DecodeUTF8Impl(const uint8* in, size_t size, UniChar* out, size_t room, bool final, size_t* written,
                      bool* malformed)
{
    size_t i = 0;
    size_t o = 0;
    bool replaced = false;
    while (i < size && o < room) {
        if (size - i >= 8 && room - o >= 8) {
            const size_t before = i;
            DecodeCommonUTF8(in, size, out, room, i, o);
            // Going round again without progress would never end, so the bytes at i then go to the
            // general steps below.
            if (i != before)
                continue;
        }
        const uint8 lead = in[i];
        if (lead < 0x80) {
            const size_t run = WidenASCII(in + i, size - i, out + o, room - o);
            i += run;
            o += run;
            while (i < size && o < room && in[i] < 0x80)
                out[o++] = in[i++];
            continue;
        }
        // The common well-formed two- and three-byte forms, directly.
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && (in[i + 1] & 0xC0) == 0x80) {
            out[o++] = static_cast<UniChar>(((lead & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (lead >= 0xE1 && lead <= 0xEC && i + 2 < size && (in[i + 1] & 0xC0) == 0x80 && (in[i + 2] & 0xC0) == 0x80) {
            out[o++] = static_cast<UniChar>(((lead & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
            i += 3;
            continue;
        }
        size_t trailing = 0;
        char32_t value = 0;
        // The narrowed bounds below meet exact limits: E0 A0 80 is U+0800, ED 9F BF is U+D7FF, F0
        // 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF.
        uint8 low = 0x80;  // the range of the first trailing byte
        uint8 high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trailing = 1;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trailing = 2;
            value = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;  // no overlong form
            else if (lead == 0xED)
                high = 0x9F;  // no surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trailing = 3;
            value = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;  // nothing above U+10FFFF
        } else {
            // A trailing byte, an overlong lead (C0, C1) or a lead beyond
            // U+10FFFF.
            out[o++] = static_cast<UniChar>(kReplacement);
            replaced = true;
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool valid = true;
        bool cut = false;
        for (size_t k = 0; k < trailing; ++k, ++j) {
            if (j >= size) {
                cut = true;
                valid = false;
                break;
            }
            if (in[j] < low || in[j] > high) {
                valid = false;
                break;
            }
            value = (value << 6) | (in[j] & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        // cut is set only when the bytes so far were valid. E2 82 at the end stays unread with
        // final false and gives one U+FFFD with final true. ED A0 is replaced either way, since no
        // later byte can complete it.
        if (cut && !final)
            break;  // more bytes may complete it
        if (!valid) {
            // The bytes read so far form one bad sequence; the byte that
            // broke it starts the next.
            out[o++] = static_cast<UniChar>(kReplacement);
            replaced = true;
            // E2 82 41 fails at 41, so j is two past the lead: one U+FFFD, then the letter A is
            // decoded as usual.
            i = j;
            continue;
        }
        if (value >= 0x10000) {
            // A pair is not split: with one unit of room left the lead stays unread and the count
            // written is one short of room.
            if (room - o < 2)
                break;
            PutCodePoint(out + o, value);
            o += 2;
        } else {
            out[o++] = static_cast<UniChar>(value);
        }
        i = j;
    }
    *written = o;
    // A cut sequence left unread is not counted as malformed, so the flag speaks only for the
    // bytes read.
    if (malformed != nullptr)
        *malformed = replaced;
    return i;
}

size_t DecodeUTF32Impl(const uint8* in, size_t size, bool swap, UniChar* out, size_t room, size_t* written,
                       bool* malformed)
{
    // Up to three bytes after the last whole unit are not read: 10 bytes make 2 units and the
    // answer is at most 8.
    const size_t units = size / 4;
    size_t i = 0;
    size_t o = 0;
    bool replaced = false;
    for (; i < units && o < room; ++i) {
        uint32 value;
        std::memcpy(&value, in + 4 * i, 4);
        if (swap)
            value = __builtin_bswap32(value);
        if (IsHighSurrogate(value) || IsLowSurrogate(value) || value > 0x10FFFF) {
            value = kReplacement;
            replaced = true;
        }
        // Tested before writing, because PutCodePoint may write two units; leaving i in place
        // keeps the character for the next call.
        if (value >= 0x10000 && room - o < 2)
            break;
        o = static_cast<size_t>(PutCodePoint(out + o, value) - out);
    }
    *written = o;
    if (malformed != nullptr)
        *malformed = replaced;
    return i * 4;
}

// The code point at units[i] and how many units it takes; a lone surrogate
// is U+FFFD taking one unit.
inline char32_t NextCodePoint(const UniChar* units, size_t count, size_t i, size_t* taken)
{
    const uint32 c = units[i];
    *taken = 1;
    if (IsHighSurrogate(c)) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A high surrogate without a low
        // one after it takes one unit, so the unit after it is read on its own.
        if (i + 1 < count && IsLowSurrogate(units[i + 1])) {
            *taken = 2;
            return 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        }
        return kReplacement;
    }
    if (IsLowSurrogate(c))
        return kReplacement;
    return c;
}

// With a null out the same walk only adds up lengths, and size is not looked at.
size_t EncodeUTF8(const UniChar* units, size_t count, uint8* out, size_t size, size_t* read)
{
    const bool counting = out == nullptr;
    size_t bytes = 0;
    size_t i = 0;
    while (i < count) {
        if (units[i] < 0x80) {
            // A run of ASCII: one byte per unit.
            if (counting) {
                while (i < count && units[i] < 0x80) {
                    ++i;
                    ++bytes;
                }
                continue;
            }
            const size_t limit = std::min(count - i, size - bytes);
            size_t k = 0;
            while (k + 4 <= limit) {
                uint64 word;
                std::memcpy(&word, units + i + k, 8);
                // Each 16-bit lane must be below 0x80, a test that holds in either byte order.
                if ((word & 0xFF80FF80FF80FF80ULL) != 0)
                    break;
                out[bytes + k] = static_cast<uint8>(units[i + k]);
                out[bytes + k + 1] = static_cast<uint8>(units[i + k + 1]);
                out[bytes + k + 2] = static_cast<uint8>(units[i + k + 2]);
                out[bytes + k + 3] = static_cast<uint8>(units[i + k + 3]);
                k += 4;
            }
            while (k < limit && units[i + k] < 0x80) {
                out[bytes + k] = static_cast<uint8>(units[i + k]);
                ++k;
            }
            i += k;
            bytes += k;
            if (k == 0)
                break;  // no room left
            continue;
        }
        const uint32 unit = units[i];
        if (!counting && (unit < 0xD800 || unit > 0xDFFF)) {
            // Two- and three-byte forms, directly.
            if (unit < 0x800) {
                // Stops at the first character that does not fit, even if a shorter one follows,
                // so the output stays an unbroken beginning of the text.
                if (size - bytes < 2)
                    break;
                out[bytes] = static_cast<uint8>(0xC0 | (unit >> 6));
                out[bytes + 1] = static_cast<uint8>(0x80 | (unit & 0x3F));
                bytes += 2;
                ++i;
                continue;
            }
            if (size - bytes < 3)
                break;
            out[bytes] = static_cast<uint8>(0xE0 | (unit >> 12));
            out[bytes + 1] = static_cast<uint8>(0x80 | ((unit >> 6) & 0x3F));
            out[bytes + 2] = static_cast<uint8>(0x80 | (unit & 0x3F));
            bytes += 3;
            ++i;
            continue;
        }
        size_t taken = 0;
        const char32_t c = NextCodePoint(units, count, i, &taken);
        // The form is built aside so that its length is known before out is touched. While
        // writing, only surrogates arrive here; while counting, every non-ASCII character does.
        uint8 form[4];
        const size_t length = PutUTF8(c, form);
        if (!counting) {
            if (size - bytes < length)
                break;
            std::memcpy(out + bytes, form, length);
        }
        bytes += length;
        i += taken;
    }
    if (read != nullptr)
        *read = i;
    return bytes;
}

size_t EncodeUTF32(const UniChar* units, size_t count, bool swap, uint8* out, size_t size, size_t* read)
{
    const bool counting = out == nullptr;
    size_t bytes = 0;
    size_t i = 0;
    while (i < count) {
        size_t taken = 0;
        uint32 c = NextCodePoint(units, count, i, &taken);
        if (!counting) {
            if (size - bytes < 4)
                break;
            if (swap)
                c = __builtin_bswap32(c);
            std::memcpy(out + bytes, &c, 4);
        }
        // Four bytes per character, not per unit: a surrogate pair counts once, and a lone
        // surrogate counts as one U+FFFD.
        bytes += 4;
        i += taken;
    }
    if (read != nullptr)
        *read = i;
    return bytes;
}

}  // namespace

bool VUnicodeCodec::IsSupported(CharSet charSet)
{
    switch (charSet) {
        case VTC_UTF_16:
        case VTC_UTF_16_BIGENDIAN:
        case VTC_UTF_32:
        case VTC_UTF_32_BIGENDIAN:
        case VTC_UTF_8: return true;
        default: return false;
    }
}

// UTF-32 needs two units for a value from U+10000 up, hence 10 bytes give 10 / 4 * 2 = 4. UTF-8
// yields at most one unit per byte: ASCII gives one each, a four-byte form two, a replaced
// sequence one.
size_t VUnicodeCodec::MaxDecodedUnits(size_t size, CharSet charSet)
{
    switch (charSet) {
        case VTC_UTF_16:
        case VTC_UTF_16_BIGENDIAN: return size / 2;
        case VTC_UTF_32:
        case VTC_UTF_32_BIGENDIAN: return size / 4 * 2;
        case VTC_UTF_8: return size;
        default: return 0;
    }
}

size_t VUnicodeCodec::Decode(const void* bytes, size_t size, CharSet charSet, UniChar* out, size_t* unitsWritten)
{
    const auto* in = static_cast<const uint8*>(bytes);
    *unitsWritten = 0;
    switch (charSet) {
        case VTC_UTF_16:
        case VTC_UTF_16_BIGENDIAN: {
            const size_t units = size / 2;
            // Units are copied as they are, lone surrogates included, then swapped in place where
            // needed; an odd last byte is not read.
            std::memcpy(out, in, units * 2);
            if (NeedsSwap(charSet)) {
                for (size_t i = 0; i < units; ++i)
                    out[i] = static_cast<UniChar>(__builtin_bswap16(out[i]));
            }
            *unitsWritten = units;
            return units * 2;
        }
        case VTC_UTF_32:
        case VTC_UTF_32_BIGENDIAN:
            return DecodeUTF32Impl(in, size, NeedsSwap(charSet), out, MaxDecodedUnits(size, charSet), unitsWritten,
                                   nullptr);
        // size units are room enough for any input and final is true, so all bytes are read and a
        // cut sequence becomes U+FFFD.
        case VTC_UTF_8: return DecodeUTF8Impl(in, size, out, size, true, unitsWritten, nullptr);
        default: return 0;
    }
}

size_t VUnicodeCodec::Encode(const UniChar* units, size_t count, CharSet charSet, void* out, size_t size,
                             size_t* unitsRead)
{
    auto* bytes = static_cast<uint8*>(out);
    switch (charSet) {
        case VTC_UTF_16:
        case VTC_UTF_16_BIGENDIAN: {
            size_t taken = count;
            if (bytes != nullptr) {
                // With room for one unit, D83D DE00 would be cut after D83D; the test below then
                // takes 0 units.
                taken = std::min(count, size / 2);
                // Never half a surrogate pair.
                if (taken > 0 && taken < count && IsHighSurrogate(units[taken - 1]) && IsLowSurrogate(units[taken]))
                    --taken;
                std::memcpy(bytes, units, taken * 2);
                if (NeedsSwap(charSet)) {
                    for (size_t i = 0; i < taken; ++i) {
                        std::swap(bytes[2 * i], bytes[2 * i + 1]);
                    }
                }
            }
            if (unitsRead != nullptr)
                *unitsRead = taken;
            return taken * 2;
        }
        case VTC_UTF_32:
        case VTC_UTF_32_BIGENDIAN: return EncodeUTF32(units, count, NeedsSwap(charSet), bytes, size, unitsRead);
        case VTC_UTF_8: return EncodeUTF8(units, count, bytes, size, unitsRead);
        default:
            if (unitsRead != nullptr)
                *unitsRead = 0;
            return 0;
    }
}

size_t VUnicodeCodec::DecodeUTF8(const void* bytes, size_t size, UniChar* out, size_t room, bool final,
                                 size_t* unitsWritten, bool* malformed)
{
    return DecodeUTF8Impl(static_cast<const uint8*>(bytes), size, out, room, final, unitsWritten, malformed);
}

size_t VUnicodeCodec::DecodeUTF32(const void* bytes, size_t size, bool bigEndian, UniChar* out, size_t room,
                                  size_t* unitsWritten, bool* malformed)
{
    return DecodeUTF32Impl(static_cast<const uint8*>(bytes), size, bigEndian == kLittleEndian, out, room, unitsWritten,
                           malformed);
}

size_t VUnicodeCodec::EncodeCodePointUTF8(char32_t c, uint8* out)
{
    // Replaced before encoding, so 0xD800 gives EF BF BD, the three bytes of U+FFFD.
    if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF)
        c = kReplacement;
    return PutUTF8(c, out);
}

}  // namespace vemo
