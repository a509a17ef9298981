#pragma once
// Root class of the polymorphic toolbox classes.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VCppMemMgr;
class VString;

class VObject {
public:
    VObject() = default;
    VObject(const VObject&) = default;
    VObject& operator=(const VObject&) = default;
    virtual ~VObject() = default;

    // Writes a description of the object into `buffer`. On entry `size` holds
    // the buffer's capacity in bytes; on return the number of bytes written.
    // Answers the character set of those bytes. The default writes nothing.
    virtual CharSet DebugDump(char* buffer, int& size) const;
    // The dump above, as text (up to 1024 bytes).
    void DebugDump(VString& text) const;
    // Clears the text: no class names are kept at run time.
    void DebugGetClassName(VString& name) const;

    // The process memory manager, made before main by a static initialiser
    // (or by the first caller that needs it) and destroyed by an exit handler
    // after every static object that was built after it.
    static VCppMemMgr* sCppMemMgr;
    // A second manager pointer that nothing sets; cleared with the first.
    static VCppMemMgr* sAlternateCppMemMgr;

    // The process memory manager, created on first use whatever the order of
    // static initialisation.
    static VCppMemMgr* GetMainMemMgr();
};

}  // namespace vemo
