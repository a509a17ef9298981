#pragma once
// The packed form of a string inside packed dictionaries and arrays: a
// signed 32-bit count in the machine's byte order, then the code units.
// Internal to the string's implementation files.

#include <algorithm>
#include <cstring>

#include "toolbox/foundation/VTypes.h"

namespace vemo::packed_string {

constexpr size_t kCountBytes = sizeof(int32);

struct Packed {
    const UniChar* fUnits;
    int32 fLength;
};

inline Packed Unpack(const void* data)
{
    int32 length = 0;
    std::memcpy(&length, data, sizeof(length));
    return {reinterpret_cast<const UniChar*>(static_cast<const char*>(data) + kCountBytes), std::max(length, 0)};
}

}  // namespace vemo::packed_string
