#pragma once
// A compact record holding one reference on a VString's counted block outside
// a VString (JSON values keep their text this way). VString fills it
// (RetainBuffer), adopts it (its constructors and FromString) and drops its
// reference (VString::ReleaseInlineString).

#include "toolbox/foundation/VTypes.h"

namespace vemo {

#pragma pack(push, 1)
struct VInlineString {
    // Code units in use, the terminator not included.
    int32 fLength = 0;
    // The counted block; null for empty text.
    UniChar* fString = nullptr;
    // The capacity the block had in its string; locates the block's count.
    int32 fMaxLength = 0;
};
#pragma pack(pop)

}  // namespace vemo
