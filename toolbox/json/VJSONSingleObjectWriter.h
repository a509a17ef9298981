#pragma once
// Builds the text of one flat JSON object member by member, without a value
// graph. Names are written between quotes with the JSON escapes of '"', '\'
// and the control characters, so any name gives valid JSON text; other
// names go as they are.

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VValueSingle;

class VJSONSingleObjectWriter : public VObject {
public:
    VJSONSingleObjectWriter() : fText("{") {}

    // False, and nothing added, for an empty name or a name or value whose
    // JSON text cannot be made.
    bool AddMember(const VString& name, const VValueSingle& value, uint32 flags);
    // Closes the text with "}" (once) and copies it.
    void GetObject(VString& out);

private:
    VString fText;
    bool fClosed = false;
    int32 fCount = 0;
};

}  // namespace vemo
