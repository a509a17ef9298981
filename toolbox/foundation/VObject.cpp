/*
 * Supplies the default, empty debug dump and a text version that calls the virtual dump on a stack
 * buffer, so overriding the buffer version serves both.
 */
#include "toolbox/foundation/VObject.h"

#include "toolbox/foundation/VString.h"

namespace vemo {

CharSet VObject::DebugDump(char* /*buffer*/, int& size) const
{
    size = 0;
    return VTC_UTF_8;
}

void VObject::DebugDump(VString& text) const
{
    char buffer[1024];
    int size = sizeof buffer;
    const CharSet charSet = DebugDump(buffer, size);
    // A reported size outside the buffer yields empty text instead of a read past it.
    if (size < 0 || size > static_cast<int>(sizeof buffer))
        size = 0;
    text.FromBlock(buffer, static_cast<size_t>(size), charSet);
}

void VObject::DebugGetClassName(VString& name) const
{
    name.Clear();
}

}  // namespace vemo
