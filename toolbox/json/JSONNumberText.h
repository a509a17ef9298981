#pragma once
// The JSON text of a double that is not an integer within ±(2^53 - 1)
// (those are written as their digits), rendered straight into the caller's
// code units: the same text as VReal::RealToJSONString gives, %G at 14
// significant digits (no trailing zeros; exponent form below
// 1E-04 and from 1E+14 on, the exponent signed and at least two digits).

#include <cstddef>

#include "toolbox/foundation/VTypes.h"

namespace vemo::json_number {

// The room RenderShortReal may fill.
constexpr size_t kMaxUnits = 32;

// Writes the text of `value` at `out` (room for kMaxUnits) and answers its
// length, when the shortest digits that read back as `value` are at most
// 14: those are then exactly the digits of the 14-digit rounding. Answers 0,
// writing nothing, for any other value (longer digits, zero, subnormals,
// NaN, infinities): the caller takes the general path for those.
size_t RenderShortReal(double value, UniChar* out) noexcept;

}  // namespace vemo::json_number
