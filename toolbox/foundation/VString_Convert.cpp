// VString: byte blocks, C strings, four-character codes, line endings and
// the string converters.

#include <bit>
#include <cstring>
#include <exception>
#include <string>

#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VFromUnicodeConverter.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTextConverters.h"
#include "toolbox/foundation/VToUnicodeConverter.h"
#include "toolbox/foundation/VUnicodeCodec.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VUUID.h"

namespace vemo {

namespace {

// Measures the text and tells whether it is free of bytes from 0x80 up. The scan goes on after
// such a byte, because callers need the full length to decode the text as UTF-8. text must not be
// null.
bool IsPlainASCII(const char* text, size_t* length)
{
    bool plain = true;
    size_t i = 0;
    for (; text[i] != 0; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0x80) != 0)
            plain = false;
    }
    *length = i;
    return plain;
}

}  // namespace

// Adds the decoded text behind the present one; used must not be null and receives the number of
// bytes consumed. Sets that VUnicodeCodec supports are decoded straight into the buffer, others go
// through a converter.
bool VString::_AppendDecoded(const void* bytes, size_t size, CharSet charSet, size_t* used)
{
    *used = 0;
    if (!VUnicodeCodec::IsSupported(charSet)) {
        // Every other set goes through its converter, which reports a set
        // that nothing converts and a conversion that fails (VE_CONVERSION_FAILED).
        VRefPtr<VToUnicodeConverter> converter(VTextConverters::Get()->RetainToUnicodeConverter(charSet));
        if (!converter->IsValid()) {
            const VString text("no converter for this character set");
            _ThrowError(VE_CONVERSION_FAILED, &text);
            return false;
        }
        return converter->ConvertString(bytes, size, used, *this);
    }
    // The UTF forms decode here directly: the whole block is the text, so a
    // character cut by its end becomes U+FFFD.
    if (size == 0)
        return true;
    // The decoded length is not known beforehand, so room is the upper bound for size bytes;
    // _SetText later sets the length to what was really written.
    const size_t room = VUnicodeCodec::MaxDecodedUnits(size, charSet);
    const int64 capacity = static_cast<int64>(fLength) + static_cast<int64>(room);
    // room is also tested on its own, since a huge size_t could turn negative in the signed sum
    // and pass the second test.
    if (room > static_cast<size_t>(kMaxInt32) || capacity > kMaxInt32) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return false;
    }
    if (!_MakeWritable(static_cast<int32>(capacity), true))
        return false;
    size_t written = 0;
    *used = VUnicodeCodec::Decode(bytes, size, charSet, fString + fLength, &written);
    _SetText(fLength + static_cast<int32>(written));
    _Changed();
    return true;
}

size_t VString::FromBlock(const void* bytes, size_t size, CharSet charSet)
{
    // UTF-16 in the machine's order needs no decoding and is copied as it is. The unit count is
    // rounded down, so 5 bytes give 2 units.
    if (charSet == VTC_UTF_16) {
        const size_t units = size / sizeof(UniChar);
        if (units > static_cast<size_t>(kMaxInt32)) {
            _ThrowError(VE_STRING_ALLOC_FAILED);
            return 0;
        }
        if (!_MakeWritable(static_cast<int32>(units), false))
            return 0;
        if (units > 0)
            std::memmove(fString, bytes, units * sizeof(UniChar));
        _SetText(static_cast<int32>(units));
        _Changed();
        return size;
    }
    // _AppendDecoded adds at the end, so the old text has to go first. It is not brought back if
    // the decoding then fails.
    _Clear();
    size_t used = 0;
    _AppendDecoded(bytes, size, charSet, &used);
    _Changed();
    return used;
}

size_t VString::AppendBlock(const void* bytes, size_t size, CharSet charSet)
{
    if (charSet == VTC_UTF_16) {
        const size_t units = size / sizeof(UniChar);
        // Limiting the units first keeps the 64-bit sum below from overflowing.
        if (units > static_cast<size_t>(kMaxInt32)) {
            _ThrowError(VE_STRING_ALLOC_FAILED);
            return 0;
        }
        const int32 before = fLength;
        const int64 newLength = static_cast<int64>(before) + static_cast<int64>(units);
        if (newLength > kMaxInt32) {
            _ThrowError(VE_STRING_ALLOC_FAILED);
            return 0;
        }
        if (!_MakeWritable(static_cast<int32>(newLength), true))
            return 0;
        // before still marks the end of the old text; the length is raised once the new units are
        // in place.
        if (units > 0)
            std::memcpy(fString + before, bytes, units * sizeof(UniChar));
        _SetText(before + static_cast<int32>(units));
        _Changed();
        return size;
    }
    size_t used = 0;
    _AppendDecoded(bytes, size, charSet, &used);
    return used;
}

// Writes an optional prefix, the text and an optional terminator into the caller's buffer. The
// answer counts the bytes of the text alone, and since failures also answer 0, they look the same
// as an empty text.
size_t VString::ToBlock(void* buffer, size_t size, CharSet charSet, bool terminate, bool lengthPrefix) const
{
    VRefPtr<VFromUnicodeConverter> converter;
    if (!VUnicodeCodec::IsSupported(charSet)) {
        converter.Adopt(VTextConverters::Get()->RetainFromUnicodeConverter(charSet));
        if (!converter->IsValid()) {
            const VString text("no converter for this character set");
            _ThrowError(VE_CONVERSION_FAILED, &text);
            return 0;
        }
    }
    // UTF-16 in the machine's order takes a 16-bit prefix and terminator,
    // every other set a one-byte prefix and terminator.
    const size_t unit = charSet == VTC_UTF_16 ? 2 : 1;
    // Prefix and terminator are set aside before the text is converted: a UTF-16 buffer of 10
    // bytes with both leaves 6 bytes, or 3 units. A buffer too small for the two alone is not
    // touched.
    const size_t overhead = (terminate ? unit : 0) + (lengthPrefix ? unit : 0);
    if (size < overhead || buffer == nullptr)
        return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    unsigned char* text = bytes + (lengthPrefix ? unit : 0);
    size_t written = 0;
    if (converter) {
        int32 read = 0;
        // A converter that answers false counts as no text, whatever it wrote; the terminator then
        // lands where the text would begin.
        if (!converter->Convert(fString, fLength, &read, text, size - overhead, &written))
            written = 0;
    } else {
        written = VUnicodeCodec::Encode(fString, static_cast<size_t>(fLength), charSet, text, size - overhead, nullptr);
    }
    if (terminate)
        std::memset(text + written, 0, unit);
    if (lengthPrefix) {
        if (charSet == VTC_UTF_16) {
            // The prefix counts units, and 65535 is the most it can hold: 131070 bytes give 65535,
            // while 131072 bytes would be 65536 units and give 0. The method then answers 0 too.
            const size_t units = written / 2;
            const uint16 prefix = written >= 131072 ? 0 : static_cast<uint16>(units);
            std::memcpy(bytes, &prefix, sizeof(prefix));
            if (prefix == 0)
                written = 0;
        } else {
            // Here the prefix counts bytes, up to 255. A longer text gets the prefix 0 and the
            // answer 0.
            bytes[0] = written >= 256 ? 0 : static_cast<unsigned char>(written);
            if (bytes[0] == 0)
                written = 0;
        }
    }
    return written;
}

void VString::FromCString(const char* text)
{
    // Null empties the string here, whereas AppendCString leaves the string as it is.
    if (text == nullptr) {
        Clear();
        return;
    }
    size_t length = 0;
    // ASCII bytes have the same values as UTF-16 units, so plain text is widened in the loop
    // below; other text is decoded as UTF-8.
    if (!IsPlainASCII(text, &length)) {
        FromBlock(text, length, VTC_UTF_8);
        return;
    }
    if (length > static_cast<size_t>(kMaxInt32)) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return;
    }
    if (!_MakeWritable(static_cast<int32>(length), false))
        return;
    for (size_t i = 0; i < length; ++i)
        fString[i] = static_cast<unsigned char>(text[i]);
    _SetText(static_cast<int32>(length));
    _Changed();
}

VString& VString::AppendCString(const char* text)
{
    if (text == nullptr)
        return *this;
    size_t length = 0;
    if (!IsPlainASCII(text, &length)) {
        size_t used = 0;
        _AppendDecoded(text, length, VTC_UTF_8, &used);
        return *this;
    }
    const int64 newLength = static_cast<int64>(fLength) + static_cast<int64>(length);
    if (newLength > kMaxInt32) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return *this;
    }
    if (!_MakeWritable(static_cast<int32>(newLength), true))
        return *this;
    // fLength is the base of the index, so it has to stay unchanged until the loop is done.
    for (size_t i = 0; i < length; ++i)
        fString[fLength + static_cast<int32>(i)] = static_cast<unsigned char>(text[i]);
    _SetText(static_cast<int32>(newLength));
    _Changed();
    return *this;
}

void VString::FromOsType(uint32 code)
{
    const std::array<char, 5> chars = SplitOsType(code);
    // SplitOsType answers five characters, of which the first four are the text; they are read as
    // UTF-8.
    FromBlock(chars.data(), 4, VTC_UTF_8);
}

VString& VString::AppendOsType(uint32 code)
{
    const std::array<char, 5> chars = SplitOsType(code);
    AppendBlock(chars.data(), 4, VTC_UTF_8);
    return *this;
}

std::string to_string(const VString& text)
{
    // No exception leaves this function. Running out of memory gives an empty string, which the
    // caller cannot tell from an empty text.
    try {
        // One pass into room for the longest form (3 bytes per code unit).
        const auto units = static_cast<size_t>(text.GetLength());
        // Three bytes per unit are enough even for a surrogate pair, which takes 4 bytes for its 2
        // units. Four ASCII units reserve 12 bytes and are cut back to 4.
        std::string result(units * 3, '\0');
        result.resize(
            VUnicodeCodec::Encode(text.GetCPointer(), units, VTC_UTF_8, result.data(), result.size(), nullptr));
        return result;
    } catch (...) {
        return std::string();
    }
}

// ---------------------------------------------------------------------------
// Byte-order marks and buffers

CharSet VString::FromBlockWithOptionalBOM(const void* bytes, size_t size, CharSet charSet)
{
    size_t bomBytes = 0;
    CharSet used = charSet;
    // A byte-order mark outranks the caller's character set, and its bytes are not decoded: a
    // UTF-8 mark takes 3, so a block of 10 leaves 7 bytes of text. The method answers the set that
    // was used.
    if (VTextConverters::ParseBOM(bytes, size, &bomBytes, &used)) {
        FromBlock(static_cast<const char*>(bytes) + bomBytes, size - bomBytes, used);
        return used;
    }
    used = charSet;
    // The guess takes a 32-bit count, so a larger block is judged by its first part, while
    // FromBlock still gets the whole size.
    const int32 guessBytes = size > static_cast<size_t>(kMaxInt32) ? kMaxInt32 : static_cast<int32>(size);
    CharSet guessed = charSet;
    // A successful guess also outranks charSet, which serves for blocks where the guess gives no
    // answer.
    if (VTextConverters::GuessCharsetWithNoBom(bytes, guessBytes, &guessed, true))
        used = guessed;
    FromBlock(bytes, size, used);
    return used;
}

bool VString::ToBuffer(VMemoryBuffer<>& out, CharSet charSet) const
{
    // Emptied first, so that the early return below leaves no old data in the buffer.
    out.SetDataSize(0);
    VRefPtr<VFromUnicodeConverter> converter;
    // Unlike ToBlock, this asks for a converter for the UTF forms too, and it answers false for an
    // invalid one without raising an error itself.
    converter.Adopt(VTextConverters::Get()->RetainFromUnicodeConverter(charSet));
    if (!converter->IsValid())
        return false;
    return converter->ConvertToBuffer(fString, fLength, out, 0);
}

// ---------------------------------------------------------------------------
// Line endings

namespace {

// Rewrites the line breaks of `length` units in a buffer of `capacity` units
// to the mode, in place; cr and lf are the units of CR and LF as they lie in
// memory. Answers the new length; `needed` receives the length of the fully
// converted text. When CR LF expansion does not fit, only the first breaks
// that fit are expanded.
template <typename Unit>
size_t _ConvertCarriageReturns(Unit* text, size_t length, size_t capacity, ECarriageReturnMode mode, Unit cr, Unit lf,
                               size_t* needed)
{
    if (mode == eCRM_CRLF) {
        // Counts the breaks that are not CR LF pairs, as those take one more unit each.
        // "a\nb\r\nc" has 6 units and 1 such break, so needed is 7.
        size_t lone = 0;
        for (size_t i = 0; i < length; ++i) {
            if (text[i] == cr) {
                if (i + 1 < length && text[i + 1] == lf)
                    ++i;
                else
                    ++lone;
            } else if (text[i] == lf) {
                ++lone;
            }
        }
        if (needed != nullptr)
            *needed = length + lone;
        const size_t room = capacity > length ? capacity - length : 0;
        const size_t expand = lone < room ? lone : room;
        if (expand == 0)
            return length;
        // Backward: the lone break of rank r (from 1, counted from the
        // start) is expanded when r <= expand.
        size_t rank = lone;
        // w is one past the next unit to write. Its distance from i + 1 is the number of
        // expansions still to do, so once the two meet, the rest is in place and the loop stops.
        // Until then earlier writes lie beyond i + 1, so the tests of text[i - 1] and text[i + 1]
        // see the old units.
        size_t w = length + expand;
        for (size_t i = length; i-- > 0 && w > i + 1;) {
            const Unit c = text[i];
            const bool loneLF = c == lf && (i == 0 || text[i - 1] != cr);
            const bool loneCR = c == cr && (i + 1 >= length || text[i + 1] != lf);
            if (loneLF || loneCR) {
                // For "a\nb" with a capacity of 4, w starts at 4: "b" moves to index 3, LF goes to
                // 2 and CR to 1. Then w is 1 at i = 0 and "a" stays where it is.
                if (rank <= expand) {
                    text[--w] = lf;
                    text[--w] = cr;
                } else {
                    text[--w] = c;
                }
                --rank;
            } else {
                text[--w] = c;
            }
        }
        return length + expand;
    }
    // Another mode changes nothing and reports that no more room is needed.
    if (mode != eCRM_CR && mode != eCRM_LF) {
        if (needed != nullptr)
            *needed = length;
        return length;
    }
    // A break becomes one unit, so the text does not grow and w does not pass i; a forward pass in
    // place is enough. "a\r\nb\r" converted to LF gives "a\nb\n", from 5 units to 4.
    const Unit target = mode == eCRM_CR ? cr : lf;
    size_t w = 0;
    for (size_t i = 0; i < length; ++i) {
        const Unit c = text[i];
        if (c == cr) {
            if (i + 1 < length && text[i + 1] == lf)
                ++i;
            text[w++] = target;
        } else if (c == lf) {
            text[w++] = target;
        } else {
            text[w++] = c;
        }
    }
    // Equal to the answer, so callers that compare the two do not grow their buffer.
    if (needed != nullptr)
        *needed = w;
    return w;
}

// Gives the value as it lies in memory in the stated byte order, so the text can be searched
// without converting it. On a little-endian machine, CR is 0x0D00 for big-endian UTF-16 and
// 0x0D000000 for big-endian UTF-32.
template <typename Unit>
constexpr Unit InMemory(Unit value, bool bigEndian)
{
    if (bigEndian == (std::endian::native == std::endian::big))
        return value;
    if constexpr (sizeof(Unit) == 2)
        return static_cast<Unit>((value >> 8) | (value << 8));
    else
        return static_cast<Unit>(((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) |
                                 (value >> 24));
}

// The conversion of text held in a memory buffer, in units of one width.
template <typename Unit>
void _ConvertCarriageReturns(VMemoryBuffer<>& buffer, ECarriageReturnMode mode, bool bigEndian)
{
    const Unit cr = InMemory<Unit>(0x0D, bigEndian);
    const Unit lf = InMemory<Unit>(0x0A, bigEndian);
    const auto size = static_cast<size_t>(buffer.GetDataSize());
    const size_t units = size / sizeof(Unit);
    // Bytes after the last whole unit stay after the text.
    const size_t tail = size - units * sizeof(Unit);
    unsigned char tailBytes[sizeof(Unit)] = {};
    if (units == 0)
        return;
    auto* data = static_cast<unsigned char*>(buffer.GetDataPtr());
    // Expansion may write over the tail, so its bytes are kept aside and put back behind the new
    // end.
    std::memcpy(tailBytes, data + units * sizeof(Unit), tail);
    size_t needed = 0;
    const auto capacity = static_cast<size_t>(buffer.GetAllocatedSize()) / sizeof(Unit);
    // The units available to the text once the tail, rounded up to whole units, is taken off. With
    // 16 allocated bytes of UTF-16 and a tail of 1 byte, capacity is 8 and room is 7.
    const size_t room = capacity * sizeof(Unit) >= tail ? capacity - (tail + sizeof(Unit) - 1) / sizeof(Unit) : 0;
    size_t length = _ConvertCarriageReturns(reinterpret_cast<Unit*>(data), units, room, mode, cr, lf, &needed);
    // Some breaks did not fit. Those already expanded are now CR LF pairs, so the second pass
    // leaves them alone and expands the rest, ending at the same needed length. If the buffer
    // cannot grow, the partial conversion stays.
    if (needed > length) {
        buffer.SetDataSize(length * sizeof(Unit));
        if (buffer.SetAllocatedSize(needed * sizeof(Unit) + tail)) {
            // Growing may have moved the block, so the pointer is fetched again.
            data = static_cast<unsigned char*>(buffer.GetDataPtr());
            length = _ConvertCarriageReturns(reinterpret_cast<Unit*>(data), length, needed, mode, cr, lf, nullptr);
        }
    }
    std::memcpy(data + length * sizeof(Unit), tailBytes, tail);
    buffer.SetDataSize(length * sizeof(Unit) + tail);
}

}  // namespace

// The first line break decides, so a text with mixed endings reports the kind that comes first. A
// CR as the last unit counts as eCRM_CR.
ECarriageReturnMode VString::GetCarriageReturnMode(ECarriageReturnMode fallback) const
{
    for (int32 i = 0; i < fLength; ++i) {
        if (fString[i] == u'\n')
            return eCRM_LF;
        if (fString[i] == u'\r')
            return i + 1 < fLength && fString[i + 1] == u'\n' ? eCRM_CRLF : eCRM_CR;
    }
    return fallback;
}

void VString::ConvertCarriageReturns(ECarriageReturnMode mode)
{
    if (mode != eCRM_CRLF && mode != eCRM_CR && mode != eCRM_LF)
        return;
    // A break that is found gives LF, CR or CRLF, so eCRM_NATIVE as the fallback marks a text
    // without one. Such a text is left before a writable buffer is requested.
    if (GetCarriageReturnMode(eCRM_NATIVE) == eCRM_NATIVE)
        return;  // no line break
    // The null and dirty bits stay as they are.
    const uint8 flags = static_cast<uint8>(fFlags & (kValueFlagNull | kValueFlagDirty));
    if (!_MakeWritable(fLength, true))
        return;
    size_t needed = 0;
    size_t length = _ConvertCarriageReturns<UniChar>(fString, static_cast<size_t>(fLength),
                                                     static_cast<size_t>(fMaxLength), mode, u'\r', u'\n', &needed);
    // The first pass used the room there was. The length is set to its result before growing, so
    // that the units it added belong to the text that is kept; the second pass expands the
    // remaining breaks. If growing fails or would pass the limit, the text stays partly converted.
    if (needed > length) {
        _SetText(static_cast<int32>(length));
        if (needed <= static_cast<size_t>(kMaxInt32) && _MakeWritable(static_cast<int32>(needed), true))
            length = _ConvertCarriageReturns<UniChar>(fString, length, static_cast<size_t>(fMaxLength), mode, u'\r',
                                                      u'\n', nullptr);
    }
    _SetText(static_cast<int32>(length));
    // Puts back the two bits saved above, whatever the calls in between did to them; the other
    // bits keep their present state.
    fFlags = static_cast<uint8>((fFlags & ~(kValueFlagNull | kValueFlagDirty)) | flags);
    _NoAppendRoom();
}

void VString::ConvertCarriageReturns(VMemoryBuffer<>& buffer, CharSet charSet, ECarriageReturnMode mode)
{
    if (mode != eCRM_CRLF && mode != eCRM_CR && mode != eCRM_LF)
        return;
    // The character set decides the width and the byte order of a unit; VTC_UNKNOWN leaves the
    // buffer alone.
    switch (charSet) {
        case VTC_UNKNOWN: return;
        case VTC_UTF_16:
        case VTC_UTF_16_BIGENDIAN:
            _ConvertCarriageReturns<uint16>(buffer, mode, charSet == VTC_UTF_16_BIGENDIAN);
            return;
        case VTC_UTF_32:
        case VTC_UTF_32_BIGENDIAN:
        case VTC_UTF_32_RAW:
        case VTC_UTF_32_RAW_BIGENDIAN:
            _ConvertCarriageReturns<uint32>(buffer, mode,
                                            charSet == VTC_UTF_32_BIGENDIAN || charSet == VTC_UTF_32_RAW_BIGENDIAN);
            return;
        // Sets not named above are handled byte by byte. This suits UTF-8, where a byte below 0x80
        // is not part of a longer character.
        default: _ConvertCarriageReturns<uint8>(buffer, mode, false); return;
    }
}

// ---------------------------------------------------------------------------
// String converters

StStringConverterBase::StStringConverterBase(CharSet charSet, ECarriageReturnMode mode)
    : fOutput(fInline), fMode(mode), fConverter(VTextConverters::Get()->RetainFromUnicodeConverter(charSet))
{
    // fOutput already points here, so it is a valid empty C string before the first conversion.
    // The converter reference taken above is given back by the destructor.
    fInline[0] = 0;
}

// fOutput has to point into this object's own inline buffer, not into that of the source. The
// converter is shared, so the copy takes a reference of its own.
StStringConverterBase::StStringConverterBase(const StStringConverterBase& other)
    : VObject(), fOutput(fInline), fMode(other.fMode), fSuccess(other.fSuccess), fConverter(other.fConverter)
{
    fConverter->Retain();
    const size_t bytes = static_cast<size_t>(other.fOutputLength);
    fInline[0] = 0;
    if (other.fGrown != nullptr) {
        const size_t capacity = static_cast<size_t>(other.fCapacity);
        VCppMemMgr* manager = VObject::GetMainMemMgr();
        void* block = manager != nullptr ? manager->Malloc(capacity, false, MakeOsType("strc")) : nullptr;
        // Without a block the copy reports failure, and its output remains the empty inline
        // buffer. fOutputLength is set at the very end, so it does not describe bytes that were
        // not copied.
        if (block == nullptr) {
            fSuccess = false;
            return;
        }
        fGrown = block;
        fOutput = static_cast<char*>(block);
        fCapacity = capacity;
        std::memcpy(fOutput, other.fOutput, capacity);
    } else {
        std::memcpy(fInline, other.fInline, kInlineBytes);
    }
    fOutputLength = bytes;
}

// A grown block changes hands, but inline bytes have to be copied because they live inside the
// source. Both objects keep a reference to the converter, since both destructors release one.
StStringConverterBase::StStringConverterBase(StStringConverterBase&& other) noexcept
    : VObject(), fOutput(fInline), fOutputLength(other.fOutputLength), fMode(other.fMode), fSuccess(other.fSuccess),
      fCapacity(other.fCapacity), fGrown(other.fGrown), fConverter(other.fConverter)
{
    fConverter->Retain();
    if (fGrown != nullptr)
        fOutput = static_cast<char*>(fGrown);
    else
        std::memcpy(fInline, other.fInline, kInlineBytes);
    // The source gives up the block, which would otherwise be freed twice, and goes back to its
    // empty inline buffer, so it can convert again.
    other.fGrown = nullptr;
    other.fOutput = other.fInline;
    other.fOutputLength = 0;
    other.fCapacity = kInlineBytes;
    other.fInline[0] = 0;
}

StStringConverterBase::~StStringConverterBase()
{
    // Grown blocks are freed through the main memory manager, so a block taken over from
    // ConvertRealloc has to come from it as well.
    if (fGrown != nullptr) {
        if (VCppMemMgr* manager = VObject::GetMainMemMgr())
            manager->Free(fGrown);
    }
    fConverter->Release();
}

// Converts into the present buffer first and into a new block when the text is not fully read. A
// grown block is kept and serves later conversions; after a failure the output is an empty text.
bool StStringConverterBase::_ConvertString(const UniChar* units, int32 count, size_t terminatorBytes)
{
    fOutputLength = 0;
    fSuccess = false;
    if (fConverter->IsValid() && fCapacity > terminatorBytes) {
        int32 read = 0;
        size_t written = 0;
        fSuccess = fConverter->Convert(units, count, &read, fOutput, static_cast<size_t>(fCapacity) - terminatorBytes,
                                       &written);
        if (read < count) {
            // It did not all fit (some converters answer false when their
            // output is full): once more into a block sized by the
            // converter, which fails in turn when the text cannot be
            // converted at all.
            void* block = nullptr;
            size_t used = 0;
            fSuccess = fConverter->ConvertRealloc(units, count, block, used, terminatorBytes);
            if (fSuccess) {
                // The old block is freed only once the new one is complete; if the retry fails, it
                // remains the output buffer.
                if (fGrown != nullptr)
                    VObject::GetMainMemMgr()->Free(fGrown);
                fGrown = block;
                fOutput = static_cast<char*>(block);
                fCapacity = used + terminatorBytes;
                written = used;
            } else if (block != nullptr) {
                VObject::GetMainMemMgr()->Free(block);
            }
        }
        if (fSuccess)
            fOutputLength = written;
    }
    // This also runs after a failure, with length 0. A conversion into the present buffer was
    // given the capacity less terminatorBytes, so the zeros fit behind a full output.
    std::memset(fOutput + fOutputLength, 0, terminatorBytes);
    return fSuccess;
}

StStringConverter<char>::StStringConverter(const VString& text, CharSet charSet, ECarriageReturnMode mode)
    : StStringConverterBase(charSet, mode)
{
    ConvertString(text);
}

// The pointer refers to the converter's own buffer and holds until the next conversion or the end
// of the converter. Modes other than eCRM_NATIVE work on a copy, so the caller's text keeps its
// line breaks.
const char* StStringConverter<char>::ConvertString(const VString& text)
{
    if (fMode == eCRM_NATIVE) {
        _ConvertString(text.GetCPointer(), text.GetLength(), 1);
    } else {
        VString copy(text);
        copy.ConvertCarriageReturns(fMode);
        _ConvertString(copy.GetCPointer(), copy.GetLength(), 1);
    }
    return fOutput;
}

// For these value types the work lies in the value's class: the Get methods pass this string to be
// parsed, and the From methods have the value write its text into this string.
void VString::GetVUUID(VUUID& uuid) const
{
    uuid.FromString(*this);
}

void VString::FromVUUID(const VUUID& uuid)
{
    uuid.GetString(*this);
}

void VString::GetTime(VTime& time) const
{
    time.FromString(*this);
}

void VString::GetDuration(VDuration& duration) const
{
    duration.FromString(*this);
}

void VString::FromTime(const VTime& time)
{
    time.GetString(*this);
}

void VString::FromDuration(const VDuration& duration)
{
    duration.GetString(*this);
}

}  // namespace vemo
