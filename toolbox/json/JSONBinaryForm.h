#pragma once
// The marks of the binary JSON form, shared by its writer and its reader.

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo::json_binary {

// Less free stack than this ends a write or a read with kErrorNoStack.
constexpr VError kErrorNoStack = MakeVError(kSIGNATURE_VEMO, 108);
constexpr uint64 kMinimumFreeStack = 10239;
// The tag of a reference to a container met before.
constexpr uint8 kTagReference = 0xFF;
// What follows an object's last member: nothing, or its payload; and the
// mark of an undefined value.
constexpr int16 kEndPlain = -1;
constexpr int16 kUndefinedMark = -2;
constexpr int16 kEndWithPayload = -3;
// The payload signature of a classed object, '****'.
constexpr uint32 kSignatureClass = 0x2A2A2A2A;

}  // namespace vemo::json_binary
