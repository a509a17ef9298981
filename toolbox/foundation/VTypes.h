#pragma once
// Basic types shared by every toolbox header.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vemo {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

// One UTF-16 code unit.
using UniChar = char16_t;

// An error code: the four-character component signature in the high 32 bits,
// a signed error number in the low 32 bits; 0 is success.
using VError = uint64;
inline constexpr VError VE_OK = 0;

// A four-character code written with its first character in the most
// significant byte, as in 'str '.
using OsType = int32;

constexpr OsType MakeOsType(const char (&text)[5]) noexcept
{
    return static_cast<OsType>((static_cast<uint32>(static_cast<uint8>(text[0])) << 24) |
                               (static_cast<uint32>(static_cast<uint8>(text[1])) << 16) |
                               (static_cast<uint32>(static_cast<uint8>(text[2])) << 8) |
                               static_cast<uint32>(static_cast<uint8>(text[3])));
}

// The four characters of a code in reading order (most significant byte
// first), then a NUL: the inverse of MakeOsType.
constexpr std::array<char, 5> SplitOsType(uint32 code) noexcept
{
    return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
            static_cast<char>(code), 0};
}

// Character-set code of every conversion between text and bytes. The full
// table of codes and names lives with the text converters.
enum CharSet : int32 {
    VTC_UNKNOWN = 0,
    VTC_SYSTEM = -2,  // the system character set (Mac Roman)
    VTC_UTF_16_BIGENDIAN = 1,
    VTC_UTF_16 = 2,
    VTC_UTF_32_BIGENDIAN = 3,
    VTC_UTF_32 = 4,
    // 32-bit units taken as single UTF-16 code units (a wchar_t string).
    VTC_UTF_32_RAW_BIGENDIAN = 5,
    VTC_UTF_32_RAW = 6,
    VTC_UTF_8 = 7,
    VTC_UTF_7 = 8,
    VTC_US_ASCII = 9,
    VTC_EBCDIC_037 = 10,
    VTC_DOS_437 = 11,
    VTC_MAC_ROMAN = 100,
    VTC_WIN_LATIN_1 = 101,
    VTC_MAC_CENTRAL_EUROPE = 102,
    VTC_WIN_CENTRAL_EUROPE = 103,
    VTC_MAC_CYRILLIC = 104,
    VTC_WIN_CYRILLIC = 105,
    VTC_MAC_GREEK = 106,
    VTC_WIN_GREEK = 107,
    VTC_MAC_TURKISH = 108,
    VTC_WIN_TURKISH = 109,
    VTC_MAC_ARABIC = 110,
    VTC_WIN_ARABIC = 111,
    VTC_MAC_HEBREW = 112,
    VTC_WIN_HEBREW = 113,
    VTC_MAC_BALTIC = 114,  // served by Mac Central European
    VTC_WIN_BALTIC = 115,
    VTC_MAC_CHINESE_SIMPLIFIED = 116,
    VTC_WIN_CHINESE_SIMPLIFIED = 117,  // GBK, code page 936
    VTC_MAC_CHINESE_TRADITIONAL = 118,
    VTC_WIN_CHINESE_TRADITIONAL = 119,  // code page 950
    VTC_MAC_JAPANESE = 120,
    VTC_SHIFT_JIS = 1000,
    VTC_ISO_2022_JP = 1001,
    VTC_BIG5 = 1002,
    VTC_EUC_KR = 1003,
    VTC_KOI8_R = 1004,
    VTC_ISO_8859_1 = 1005,
    VTC_ISO_8859_2 = 1006,
    VTC_ISO_8859_3 = 1007,
    VTC_ISO_8859_4 = 1008,
    VTC_ISO_8859_5 = 1009,
    VTC_ISO_8859_6 = 1010,
    VTC_ISO_8859_7 = 1011,
    VTC_ISO_8859_8 = 1012,
    VTC_ISO_8859_9 = 1013,
    VTC_ISO_8859_10 = 1014,
    VTC_ISO_8859_13 = 1015,
    VTC_GB2312 = 1016,  // served by code page 936
    VTC_GB2312_80 = 1017,
    VTC_ISO_8859_15 = 1018,
    VTC_WINDOWS_31J = 1019,  // code page 932
};

}  // namespace vemo
