/*
 * Converts between raw bytes and UTF-16 code units for UTF-16, UTF-32, raw 32-bit units and UTF-8,
 * and reports failure where a character set has no converter. The Convert methods fill a fixed
 * buffer of the caller and report in two counters how much they consumed and produced. The
 * ConvertString methods append to a VString: they check the length limit, get a writable buffer
 * for old and new text together, convert behind the existing units, then call Validate with the
 * final length. The UTF-16 classes share copy helpers and differ in the swap argument; UTF-8 and
 * UTF-32 decoding is left to VUnicodeCodec.
 */
#include "toolbox/foundation/VBuiltInConverters.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VUnicodeCodec.h"

namespace vemo {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;
// Held in 64 bits; the room left in a text is this limit minus its present length.
constexpr int64 kMaxUnits = VString::kMaxInt32;

// A negative count becomes 0 here; cast directly to size_t it would turn into a huge length and
// defeat the min() calls that bound the copies.
inline size_t Room(int32 units)
{
    return units > 0 ? static_cast<size_t>(units) : 0;
}

void SwapUnits(UniChar* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<UniChar>(__builtin_bswap16(units[i]));
}

// Appends the bytes as native code units (an odd last byte is left), then
// swaps the appended units when asked.
bool AppendUTF16(const void* source, size_t sourceBytes, size_t* bytesRead, VString& text, bool swap)
{
    // Cleared before the first exit, so a failed or empty conversion reports 0 bytes. The pointer
    // may be null here, unlike in the Convert methods, which write their counters without a test.
    if (bytesRead != nullptr)
        *bytesRead = 0;
    // Rounds down: 5 bytes give 2 units, and bytesRead becomes 4, which leaves the odd byte to the
    // caller.
    const size_t units = sourceBytes / 2;
    const int32 before = text.GetLength();
    // Compared before the cast to int32 below, so before + units cannot overflow.
    if (units > static_cast<size_t>(kMaxUnits - before)) {
        const VString message("conversion failed (EnsureSize failed).");
        _ThrowError(VE_CONVERSION_FAILED, &message);
        return false;
    }
    if (units == 0)
        return true;
    // The buffer is requested for the whole text, old units included, because the new ones go in
    // at buffer + before.
    UniChar* buffer = text.GetCPointerForWrite(before + static_cast<int32>(units));
    if (buffer == nullptr) {
        const VString message("conversion failed (EnsureSize failed).");
        _ThrowError(VE_CONVERSION_FAILED, &message);
        return false;
    }
    // Copied as bytes, since the source need not be aligned for 16-bit access; the swap then works
    // in place on the appended units and leaves the earlier text alone.
    std::memcpy(buffer + before, source, units * 2);
    if (swap)
        SwapUnits(buffer + before, units);
    // The length takes in the new units only now that they are filled.
    text.Validate(before + static_cast<int32>(units));
    if (bytesRead != nullptr)
        *bytesRead = units * 2;
    return true;
}

void CopyUTF16(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination, int32 destinationUnits,
               int32* unitsWritten, bool swap)
{
    // The smaller of what the source holds and what fits: 10 bytes into room for 3 units copies 3
    // units and reports 6 bytes read. The cut is made by units alone, so it can fall between the
    // halves of a surrogate pair.
    const size_t units = std::min(sourceBytes / 2, Room(destinationUnits));
    std::memcpy(destination, source, units * 2);
    if (swap)
        SwapUnits(destination, units);
    *bytesRead = units * 2;
    *unitsWritten = static_cast<int32>(units);
}

void CopyFromUTF16(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination,
                   size_t destinationBytes, size_t* bytesWritten, bool swap)
{
    // An odd last byte of the destination stays unused: 7 bytes take 3 units, and bytesWritten is
    // 6.
    const size_t units = std::min(Room(sourceUnits), destinationBytes / 2);
    std::memcpy(destination, source, units * 2);
    if (swap)
        SwapUnits(static_cast<UniChar*>(destination), units);
    *unitsRead = static_cast<int32>(units);
    *bytesWritten = units * 2;
}

void ThrowNoConverter()
{
    const VString text("no converter for this character set");
    _ThrowError(VE_CONVERSION_FAILED, &text);
}

}  // namespace

// Null and swap.

bool VToUnicodeConverter_Null::ConvertString(const void* source, size_t sourceBytes, size_t* bytesRead, VString& text)
{
    return AppendUTF16(source, sourceBytes, bytesRead, text, false);
}

// The result is true even when the destination was too small for the whole source; the caller
// learns that from bytesRead. The same holds for the other UTF-16 Convert methods.
bool VToUnicodeConverter_Null::Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                                       int32 destinationUnits, int32* unitsWritten)
{
    CopyUTF16(source, sourceBytes, bytesRead, destination, destinationUnits, unitsWritten, false);
    return true;
}

bool VFromUnicodeConverter_Null::Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination,
                                         size_t destinationBytes, size_t* bytesWritten)
{
    CopyFromUTF16(source, sourceUnits, unitsRead, destination, destinationBytes, bytesWritten, false);
    return true;
}

bool VToUnicodeConverter_Swap::ConvertString(const void* source, size_t sourceBytes, size_t* bytesRead, VString& text)
{
    return AppendUTF16(source, sourceBytes, bytesRead, text, true);
}

bool VToUnicodeConverter_Swap::Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                                       int32 destinationUnits, int32* unitsWritten)
{
    CopyUTF16(source, sourceBytes, bytesRead, destination, destinationUnits, unitsWritten, true);
    return true;
}

bool VFromUnicodeConverter_Swap::Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination,
                                         size_t destinationBytes, size_t* bytesWritten)
{
    CopyFromUTF16(source, sourceUnits, unitsRead, destination, destinationBytes, bytesWritten, true);
    return true;
}

// UTF-32.

bool VToUnicodeConverter_UTF32::Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                                        int32 destinationUnits, int32* unitsWritten)
{
    size_t written = 0;
    bool malformed = false;
    // The flag reads big-endian units; without it the machine's order.
    const bool bigEndian = fSwap || !kLittleEndian;
    *bytesRead = VUnicodeCodec::DecodeUTF32(source, sourceBytes, bigEndian, destination, Room(destinationUnits),
                                            &written, &malformed);
    *unitsWritten = static_cast<int32>(written);
    // False means that a bad sequence was met, not that nothing was produced: both counters are
    // set and the decoded units are in the destination.
    return !malformed;
}

bool VFromUnicodeConverter_UTF32::Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination,
                                          size_t destinationBytes, size_t* bytesWritten)
{
    const CharSet form = fSwap ? VTC_UTF_32_BIGENDIAN : VTC_UTF_32;
    size_t read = 0;
    *bytesWritten = VUnicodeCodec::Encode(source, Room(sourceUnits), form, destination, destinationBytes, &read);
    *unitsRead = static_cast<int32>(read);
    // False when the encoder stopped before the end of the source. A negative sourceUnits counts
    // as 0 on both sides of the test, so it gives true with nothing read.
    return read == Room(sourceUnits);
}

// Raw 32-bit units.

bool VToUnicodeConverter_UTF32_Raw::ConvertString(const void* source, size_t sourceBytes, size_t* bytesRead,
                                                  VString& text)
{
    // Appends like AppendUTF16, but with one code unit for each 4 bytes, and its failures return
    // false without pushing an error.
    if (bytesRead != nullptr)
        *bytesRead = 0;
    const size_t units = sourceBytes / 4;
    const int32 before = text.GetLength();
    if (units > static_cast<size_t>(kMaxUnits - before))
        return false;
    if (units == 0)
        return true;
    UniChar* buffer = text.GetCPointerForWrite(before + static_cast<int32>(units));
    if (buffer == nullptr)
        return false;
    size_t read = 0;
    int32 written = 0;
    // Passes exactly units * 4 bytes and room for the same number of units, so the whole input is
    // converted in one call and 1 to 3 leftover bytes are not counted as read.
    Convert(source, units * 4, &read, buffer + before, static_cast<int32>(units), &written);
    text.Validate(before + written);
    if (bytesRead != nullptr)
        *bytesRead = read;
    return true;
}

bool VToUnicodeConverter_UTF32_Raw::Convert(const void* source, size_t sourceBytes, size_t* bytesRead,
                                            UniChar* destination, int32 destinationUnits, int32* unitsWritten)
{
    const size_t units = std::min(sourceBytes / 4, Room(destinationUnits));
    const auto* in = static_cast<const uint8*>(source);
    // The flag set means big-endian data, clear means little-endian. On a little-endian machine
    // the units are swapped when the flag is set, on a big-endian one when it is clear.
    const bool swap = fSwap == kLittleEndian;
    for (size_t i = 0; i < units; ++i) {
        uint32 value;
        // Goes through memcpy because the bytes may lie at an address not aligned for a 32-bit
        // read.
        std::memcpy(&value, in + 4 * i, 4);
        if (swap)
            value = __builtin_bswap32(value);
        // Keeps the low 16 bits after any swap: 0x00000041 gives 0x0041, while 0x0001F600 gives
        // 0xF600 and not a surrogate pair.
        destination[i] = static_cast<UniChar>(value);
    }
    *bytesRead = units * 4;
    *unitsWritten = static_cast<int32>(units);
    return true;
}

bool VFromUnicodeConverter_UTF32_Raw::Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead,
                                              void* destination, size_t destinationBytes, size_t* bytesWritten)
{
    const size_t units = std::min(Room(sourceUnits), destinationBytes / 4);
    auto* out = static_cast<uint8*>(destination);
    const bool swap = fSwap == kLittleEndian;
    for (size_t i = 0; i < units; ++i) {
        // Widened with zeros, so each half of a surrogate pair becomes a 32-bit unit of its own.
        // With the flag set, 0x0041 is stored as the bytes 00 00 00 41.
        uint32 value = source[i];
        if (swap)
            value = __builtin_bswap32(value);
        std::memcpy(out + 4 * i, &value, 4);
    }
    *unitsRead = static_cast<int32>(units);
    *bytesWritten = units * 4;
    return true;
}

// UTF-8.

bool VToUnicodeConverter_UTF8::ConvertString(const void* source, size_t sourceBytes, size_t* bytesRead, VString& text)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    // Leaves before the text is touched: an empty input asks for no buffer and is a success.
    if (sourceBytes == 0)
        return true;
    const int32 before = text.GetLength();
    // Never more code units than bytes.
    UniChar* buffer = sourceBytes <= static_cast<size_t>(kMaxUnits - before)
                          ? text.GetCPointerForWrite(before + static_cast<int32>(sourceBytes))
                          : nullptr;
    // Null stands for both failures, a total above the limit and a buffer that could not be had,
    // so one error covers them.
    if (buffer == nullptr) {
        const VString message("conversion failed (EnsureSize failed).");
        _ThrowError(VE_CONVERSION_FAILED, &message);
        return false;
    }
    size_t written = 0;
    // The malformed flag is not requested here, so bad sequences do not change the result, whereas
    // Convert below returns false for them.
    const size_t read = VUnicodeCodec::DecodeUTF8(source, sourceBytes, buffer + before, sourceBytes, false, &written);
    // The buffer was sized for one unit per byte; the length is set from the units really written.
    // The three bytes E2 82 AC reserve 3 units and use 1.
    text.Validate(before + static_cast<int32>(written));
    if (bytesRead != nullptr)
        *bytesRead = read;
    return true;
}

bool VToUnicodeConverter_UTF8::Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                                       int32 destinationUnits, int32* unitsWritten)
{
    size_t written = 0;
    bool malformed = false;
    *bytesRead = VUnicodeCodec::DecodeUTF8(source, sourceBytes, destination, Room(destinationUnits), false, &written,
                                           &malformed);
    *unitsWritten = static_cast<int32>(written);
    return !malformed;
}

bool VFromUnicodeConverter_UTF8::Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination,
                                         size_t destinationBytes, size_t* bytesWritten)
{
    size_t read = 0;
    *bytesWritten = VUnicodeCodec::Encode(source, Room(sourceUnits), VTC_UTF_8, destination, destinationBytes, &read);
    *unitsRead = static_cast<int32>(read);
    // Running out of room does not make this false, unlike in the UTF-32 encoder: a caller must
    // compare unitsRead with sourceUnits.
    return true;
}

bool VFromUnicodeConverter_UTF8::ConvertFrom_wchar(const wchar_t* source, int32 sourceUnits, int32* unitsRead,
                                                   void* destination, size_t destinationBytes, size_t* bytesWritten)
{
    auto* out = static_cast<uint8*>(destination);
    // With a null destination the loop just adds up lengths and destinationBytes is ignored, so a
    // first call can measure the buffer for a second one.
    const bool counting = out == nullptr;
    const size_t count = Room(sourceUnits);
    size_t bytes = 0;
    size_t i = 0;
    bool ok = true;
    while (i < count) {
        auto value = static_cast<uint32>(source[i]);
        // Stops in front of the value; the counters below still describe the units converted
        // before it.
        if (value >= 0x80000000u) {
            ok = false;
            break;
        }
        size_t taken = 1;
        // A high surrogate in the last position has no partner to look at, so it goes to the
        // encoder alone. For the pair D83D DE00 the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600, and
        // two source units are taken.
        if (value >= 0xD800 && value <= 0xDBFF && i + 1 < count) {
            const auto next = static_cast<uint32>(source[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                value = 0x10000 + ((value - 0xD800) << 10) + (next - 0xDC00);
                taken = 2;
            }
        }
        uint8 form[4];
        const size_t length = VUnicodeCodec::EncodeCodePointUTF8(value, form);
        if (!counting) {
            // bytes never exceeds destinationBytes, so the subtraction cannot wrap. A character is
            // written whole or not at all: with 2 bytes left, a 3-byte form ends the loop, and the
            // result stays true.
            if (destinationBytes - bytes < length)
                break;
            std::memcpy(out + bytes, form, length);
        }
        bytes += length;
        // Advanced only after the bytes are counted, so unitsRead ends at the first unit not
        // converted and a pair is never half consumed.
        i += taken;
    }
    *unitsRead = static_cast<int32>(i);
    *bytesWritten = bytes;
    return ok;
}

// Void.

bool VToUnicodeConverter_Void::Convert(const void* /*source*/, size_t sourceBytes, size_t* bytesRead,
                                       UniChar* /*destination*/, int32 /*destinationUnits*/, int32* unitsWritten)
{
    *bytesRead = 0;
    *unitsWritten = 0;
    // An empty input pushes no error, yet the result is false in either case.
    if (sourceBytes > 0)
        ThrowNoConverter();
    return false;
}

bool VFromUnicodeConverter_Void::Convert(const UniChar* /*source*/, int32 sourceUnits, int32* unitsRead,
                                         void* /*destination*/, size_t /*destinationBytes*/, size_t* bytesWritten)
{
    *unitsRead = 0;
    *bytesWritten = 0;
    if (sourceUnits > 0)
        ThrowNoConverter();
    return false;
}

}  // namespace vemo
