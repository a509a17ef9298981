#pragma once
// The characters a file name may not hold, written as percent escapes: the
// control characters, '"', '%', '*', '/', ':', '<', '>', '?', '\' and '|'.
// Decoding turns any escape back into its code unit.

#include "toolbox/foundation/VString.h"

namespace vemo {

// Each reserved code unit becomes '%' and two upper-case hexadecimal digits.
VString EncodeReservedFileCharacters(const VString& name);
// Each '%' with two code units after it becomes the code unit they give in
// hexadecimal (a non-digit counts as nothing); any other text is copied.
VString DecodeReservedFileCharacters(const VString& name);

}  // namespace vemo
