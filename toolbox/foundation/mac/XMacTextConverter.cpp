/*
 * Converts text between a toolbox character set and UTF-16 through the platform's text-encoding
 * converter. Both classes work alike: the constructor maps the character set to a platform
 * encoding number and opens a converter for it, and Convert then hands each block to that
 * converter and reports how much was read and written. A set without an encoding leaves the
 * converter null, which IsValid reports, so callers should test it before converting. Failures are
 * raised as VE_CONVERSION_FAILED and also returned as false.
 */
#include "toolbox/foundation/mac/XMacTextConverter.h"

#include <algorithm>

#include "platform/TextEncoding.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

namespace {

using platform::MakeTextEncoding;
using platform::TextConverter;

// Unicode formats of the platform text encodings.
constexpr uint32 kFormat16Bit = 0;
// These numbers go into the format part of an encoding made by MakeTextEncoding and are read back
// in GetCharSize, so both places must agree on them.
constexpr uint32 kFormatUTF7 = 1;
constexpr uint32 kFormatUTF8 = 2;
constexpr uint32 kFormat32Bit = 3;

// Raises the error and comes back, so each caller still has to return false itself. A null text is
// replaced by a general one.
void ThrowPlatformFailure(const char* what)
{
    VString text("text encoding conversion failed: ");
    text.AppendCString(what != nullptr ? what : "unknown error");
    _ThrowError(VE_CONVERSION_FAILED, &text);
}

// An unknown encoding gives null without asking the platform; this null is what makes a converter
// invalid.
std::unique_ptr<TextConverter> OpenConverter(uint32 encoding)
{
    if (encoding == platform::kTextEncodingUnknown)
        return nullptr;
    return TextConverter::Open(encoding);
}

}  // namespace

// The one mapping used by both directions, so a set converts from and to the same platform
// encoding.
uint32 XMacToUnicodeConverter::CharSetToTextEncoding(CharSet charSet)
{
    const int32 code = charSet;
    // Relies on these character set codes being consecutive: VTC_ISO_8859_1 gives 0x0201, and the
    // code three above it gives 0x0204. Sets 13 and 15 lie outside the range and have their own
    // cases.
    if (code >= VTC_ISO_8859_1 && code <= VTC_ISO_8859_10)
        return MakeTextEncoding(0x0201 + static_cast<uint32>(code - VTC_ISO_8859_1), 0, 0);
    switch (code) {
        case VTC_SYSTEM: return MakeTextEncoding(0x0000, 0, 0);
        case VTC_UTF_16: return MakeTextEncoding(0x0100, 0, kFormat16Bit);
        case VTC_UTF_32: return MakeTextEncoding(0x0100, 0, kFormat32Bit);
        // The Unicode sets share the base 0x0100 and differ only in the format, which starts at
        // bit 26: UTF-8 becomes 0x0100 | 2 << 26 = 0x08000100.
        case VTC_UTF_8: return MakeTextEncoding(0x0100, 0, kFormatUTF8);
        case VTC_UTF_7: return MakeTextEncoding(0x0100, 0, kFormatUTF7);
        case VTC_US_ASCII: return MakeTextEncoding(0x0600, 0, 0);
        case VTC_EBCDIC_037: return MakeTextEncoding(0x0C02, 0, 0);
        case VTC_DOS_437: return MakeTextEncoding(0x0400, 0, 0);
        case VTC_MAC_ROMAN: return MakeTextEncoding(0x0000, 0, 0);
        case VTC_WIN_LATIN_1: return MakeTextEncoding(0x0500, 0, 0);
        case VTC_MAC_CENTRAL_EUROPE: return MakeTextEncoding(0x001D, 0, 0);
        case VTC_WIN_CENTRAL_EUROPE: return MakeTextEncoding(0x0501, 0, 0);
        case VTC_MAC_CYRILLIC: return MakeTextEncoding(0x0007, 0, 0);
        case VTC_WIN_CYRILLIC: return MakeTextEncoding(0x0502, 0, 0);
        case VTC_MAC_GREEK: return MakeTextEncoding(0x0006, 0, 0);
        case VTC_WIN_GREEK: return MakeTextEncoding(0x0503, 0, 0);
        case VTC_MAC_TURKISH: return MakeTextEncoding(0x0023, 0, 0);
        case VTC_WIN_TURKISH: return MakeTextEncoding(0x0504, 0, 0);
        case VTC_MAC_ARABIC: return MakeTextEncoding(0x0004, 0, 0);
        case VTC_WIN_ARABIC: return MakeTextEncoding(0x0506, 0, 0);
        case VTC_MAC_HEBREW: return MakeTextEncoding(0x0005, 0, 0);
        case VTC_WIN_HEBREW: return MakeTextEncoding(0x0505, 0, 0);
        case VTC_MAC_BALTIC: return MakeTextEncoding(0x001D, 0, 0);
        case VTC_WIN_BALTIC: return MakeTextEncoding(0x0507, 0, 0);
        case VTC_MAC_CHINESE_SIMPLIFIED: return MakeTextEncoding(0x0019, 0, 0);
        case VTC_WIN_CHINESE_SIMPLIFIED: return MakeTextEncoding(0x0421, 0, 0);
        case VTC_MAC_CHINESE_TRADITIONAL: return MakeTextEncoding(0x0002, 0, 0);
        case VTC_WIN_CHINESE_TRADITIONAL: return MakeTextEncoding(0x0423, 0, 0);
        case VTC_MAC_JAPANESE: return MakeTextEncoding(0x0001, 0, 0);
        case VTC_SHIFT_JIS: return MakeTextEncoding(0x0A01, 0, 0);
        case VTC_ISO_2022_JP: return MakeTextEncoding(0x0820, 0, 0);
        case VTC_BIG5: return MakeTextEncoding(0x0A03, 0, 0);
        case VTC_EUC_KR: return MakeTextEncoding(0x0940, 0, 0);
        case VTC_KOI8_R: return MakeTextEncoding(0x0A02, 0, 0);
        case VTC_ISO_8859_13: return MakeTextEncoding(0x020D, 0, 0);
        case VTC_GB2312: return MakeTextEncoding(0x0421, 0, 0);
        case VTC_GB2312_80: return MakeTextEncoding(0x0630, 0, 0);
        case VTC_ISO_8859_15: return MakeTextEncoding(0x020F, 0, 0);
        case VTC_WINDOWS_31J: return MakeTextEncoding(0x0420, 0, 0);
        default: return platform::kTextEncodingUnknown;
    }
}

// To UTF-16.

XMacToUnicodeConverter::XMacToUnicodeConverter(CharSet charSet)
    : fEncoding(CharSetToTextEncoding(charSet)), fConverter(OpenConverter(fEncoding))
{
}

// Defined here because the header only declares platform::TextConverter, and unique_ptr needs the
// complete type to delete it.
XMacToUnicodeConverter::~XMacToUnicodeConverter() = default;

bool XMacToUnicodeConverter::IsValid() const
{
    return fConverter != nullptr;
}

bool XMacToUnicodeConverter::Convert(const void* source, size_t sourceBytes, size_t* bytesRead, UniChar* destination,
                                     int32 destinationUnits, int32* unitsWritten)
{
    *bytesRead = 0;
    *unitsWritten = 0;
    // Empty input succeeds before the converter is looked at, so even an invalid converter returns
    // true for it, with both counts at 0.
    if (sourceBytes == 0)
        return true;
    if (fConverter == nullptr) {
        ThrowPlatformFailure("no converter");
        return false;
    }
    // A negative capacity counts as no room; cast directly to size_t, it would become a huge one.
    const size_t room = destinationUnits > 0 ? static_cast<size_t>(destinationUnits) : 0;
    const TextConverter::Result result = fConverter->ToUnicode(source, sourceBytes, destination, room);
    // The counts were set to 0 on entry and are filled in only after this test, so a failure never
    // reports partial progress.
    if (result.status == TextConverter::Status::kFailed) {
        ThrowPlatformFailure(result.error);
        return false;
    }
    *bytesRead = result.read;
    *unitsWritten = static_cast<int32>(result.written);
    return true;
}

// From UTF-16.

XMacFromUnicodeConverter::XMacFromUnicodeConverter(CharSet charSet)
    : fEncoding(XMacToUnicodeConverter::CharSetToTextEncoding(charSet)), fConverter(OpenConverter(fEncoding))
{
}

// Kept out of the header for the same reason as the other destructor.
XMacFromUnicodeConverter::~XMacFromUnicodeConverter() = default;

bool XMacFromUnicodeConverter::IsValid() const
{
    return fConverter != nullptr;
}

bool XMacFromUnicodeConverter::Convert(const UniChar* source, int32 sourceUnits, int32* unitsRead, void* destination,
                                       size_t destinationBytes, size_t* bytesWritten)
{
    *unitsRead = 0;
    *bytesWritten = 0;
    // No input or no room is a success with both counts at 0. A caller that loops over its text
    // must therefore check the counts, since true alone does not mean progress. This test also
    // makes the cast of sourceUnits below valid.
    if (destinationBytes == 0 || sourceUnits <= 0)
        return true;
    if (fConverter == nullptr) {
        ThrowPlatformFailure("no converter");
        return false;
    }
    const TextConverter::Result result =
        fConverter->FromUnicode(source, static_cast<size_t>(sourceUnits), destination, destinationBytes);
    if (result.status == TextConverter::Status::kFailed) {
        ThrowPlatformFailure(result.error);
        return false;
    }
    *unitsRead = static_cast<int32>(result.read);
    *bytesWritten = result.written;
    return true;
}

// Gives a byte count per character for sizing buffers. It starts from the encoding's format and is
// then raised to the converter's own maximum, so it can exceed the width of one code unit.
int32 XMacFromUnicodeConverter::GetCharSize() const
{
    int32 size = 1;
    // Every encoding outside Unicode starts at 2, single-byte sets included, which estimates too
    // much rather than too little for those.
    if (platform::TextEncodingBase(fEncoding) != platform::kTextEncodingUnicode) {
        size = 2;
    } else {
        switch (platform::TextEncodingFormat(fEncoding)) {
            case kFormat16Bit: size = 2; break;
            case kFormatUTF7: size = 1; break;
            case kFormatUTF8: size = 1; break;
            case kFormat32Bit: size = 4; break;
            case 4:  // 16-bit big-endian
            case 5:  // 16-bit little-endian
                size = 2;
                break;
            case 6:  // 32-bit big-endian
            case 7:  // 32-bit little-endian
                size = 4;
                break;
            default: size = 1; break;
        }
    }
    // Never below what one character can take: a stateful form (ISO-2022-JP,
    // UTF-7) cut into pieces that each close their state does not decode as
    // the whole, so buffers sized by this estimate must hold it in one piece.
    if (fConverter != nullptr)
        size = std::max(size, static_cast<int32>(fConverter->MaxBytesPerCodePoint()));
    return size;
}

}  // namespace vemo
