// The memory manager must exist before, and outlive, every static object that
// allocates through it, whatever the order of translation units. This object
// allocates while statics are being built and frees at exit; a manager made
// too late or destroyed too early aborts the test program.

#include <gtest/gtest.h>

#include <cstdlib>

#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {
namespace {

struct AllocatesDuringStaticInit {
    AllocatesDuringStaticInit() : fBlock(VMemory::NewPtr(64, MakeOsType("test"))) {}
    ~AllocatesDuringStaticInit()
    {
        if (VObject::sCppMemMgr == nullptr)
            std::abort();
        VMemory::DisposePtr(fBlock);
    }
    void* fBlock;
};

AllocatesDuringStaticInit sEarlyUser;

TEST(StaticOrder, ManagerServesStaticInitialisers)
{
    EXPECT_NE(sEarlyUser.fBlock, nullptr);
    EXPECT_NE(VObject::sCppMemMgr, nullptr);
}

}  // namespace
}  // namespace vemo
