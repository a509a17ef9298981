#pragma once
// Basic types shared by every toolbox header.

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

// Character-set code of every conversion between text and bytes. The full
// table of codes and names lives with the text converters.
enum CharSet : int32 {
    VTC_UNKNOWN = 0,
    VTC_UTF_16_BIGENDIAN = 1,
    VTC_UTF_16 = 2,
    VTC_UTF_32_BIGENDIAN = 3,
    VTC_UTF_32 = 4,
    VTC_UTF_8 = 7,
};

}  // namespace vemo
