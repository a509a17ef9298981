// A component library for the tests: it serves the types 'LIBA' (no
// requirements, version 7) and 'LIBB' (requires 'LIBA'), and records the
// calls of its "Main". Its requirement records come from the memory manager
// of the program that loads it.

#include <atomic>
#include <cstring>

#include "toolbox/foundation/VMemory.h"
#include "toolbox/tasks/CComponent.h"

namespace {

constexpr vemo::uint32 kTypeA = 0x4C494241;  // 'LIBA'
constexpr vemo::uint32 kTypeB = 0x4C494242;  // 'LIBB'

std::atomic<int> gRegistered{0};
std::atomic<int> gLeft{0};

class LibraryComponent : public vemo::CComponent {
public:
    LibraryComponent(vemo::uint32 type, vemo::uint32 family) : fType(type), fFamily(family) {}
    vemo::int32 Retain(const char*) override { return ++fCount; }
    vemo::int32 Release(const char*) override
    {
        const vemo::int32 left = --fCount;
        if (left == 0)
            delete this;
        return left;
    }
    vemo::int32 GetRefCount() const override { return fCount; }
    void* GetRequirements() override
    {
        const vemo::int32 count = fType == kTypeB ? 1 : 0;
        const vemo::uint32 size = 44 + 8 * static_cast<vemo::uint32>(count) + 8;
        unsigned char* record = static_cast<unsigned char*>(vemo::VMemory::NewPtrClear(size, 0));
        if (record == nullptr)
            return nullptr;
        const vemo::int32 mark = 0x10000;
        const vemo::uint32 version = 7, any = 0xFFFFFFFFu;
        std::memcpy(record, &mark, 4);
        std::memcpy(record + 4, &size, 4);
        std::memcpy(record + 20, &version, 4);
        std::memcpy(record + 40, &count, 4);
        if (count == 1) {
            std::memcpy(record + 44, &kTypeA, 4);
            std::memcpy(record + 48, &any, 4);
        }
        return record;
    }
    vemo::uint32 GetComponentType() const override { return fType; }
    vemo::uint32 GetComponentFamily() const override { return fFamily; }

private:
    ~LibraryComponent() override = default;
    std::atomic<vemo::int32> fCount{1};
    vemo::uint32 fType, fFamily;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void Main(vemo::uint32 selector, vemo::VLibrary*)
{
    if (selector == 0x72656773)  // 'regs'
        ++gRegistered;
    else if (selector == 0x6c656176)  // 'leav'
        ++gLeft;
}

__attribute__((visibility("default"))) bool GetNthComponentType(vemo::int32 n, vemo::uint32& type)
{
    if (n == 1)
        type = kTypeA;
    else if (n == 2)
        type = kTypeB;
    else
        return false;
    return true;
}

__attribute__((visibility("default"))) vemo::CComponent* CreateComponent(vemo::uint32 type, vemo::uint32 family)
{
    if (type != kTypeA && type != kTypeB)
        return nullptr;
    return new LibraryComponent(type, family);
}

// For the tests: how often "Main" was told of registration and of leaving.
__attribute__((visibility("default"))) int TestRegisteredCalls()
{
    return gRegistered;
}
__attribute__((visibility("default"))) int TestLeftCalls()
{
    return gLeft;
}

}  // extern "C"
