// Prints how the process memory manager was set up before main: its allocator
// ("system" or "heaps") and the bundle folder the program found itself in.

#include <cstdio>

#include "platform/Bundle.h"
#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VObject.h"

int main()
{
    vemo::VCppMemMgr* manager = vemo::VObject::sCppMemMgr;
    if (manager == nullptr) {
        std::puts("none");
        return 1;
    }
    std::printf("%s\n%s\n", manager->IsSystemMode() ? "system" : "heaps", vemo::platform::MainBundleFolder().c_str());
    return 0;
}
