#pragma once
// Builds the text of one flat JSON object member by member, without a value
// graph. Names are written as given, between quotes and without escaping.

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VValueSingle;

class VJSONSingleObjectWriter : public VObject {
public:
    VJSONSingleObjectWriter() : fText("{") {}

    // False, and nothing added, for an empty name or a value whose JSON
    // text cannot be made.
    bool AddMember(const VString& name, const VValueSingle& value, uint32 flags);
    // Closes the text with "}" (once) and copies it.
    void GetObject(VString& out);

private:
    VString fText;
    bool fClosed = false;
    int32 fCount = 0;
};

}  // namespace vemo
