// vemo-selfcheck: exercises the toolbox foundation on this machine and prints
// what it finds. Exits with status 1 when a check fails.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Bundle.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/SpinLock.h"
#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VSyncEvent.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace {

using namespace vemo;

int sFailures = 0;

void Check(bool ok, const char* what)
{
    std::printf("  [%s] %s\n", ok ? " ok " : "FAIL", what);
    if (!ok)
        ++sFailures;
}

class Counted : public VObject, public IRefCountable {
public:
    explicit Counted(std::atomic<int>& destroyed) : fDestroyed(destroyed) {}
    ~Counted() override { ++fDestroyed; }

private:
    std::atomic<int>& fDestroyed;
};

}  // namespace

int main()
{
    VTaskMgr::Get()->Init();

    std::printf("Machine\n");
    std::printf("  processors: %u logical, %u physical\n", VSystem::GetNumberOfLogicalProcessors(),
                VSystem::GetNumberOfPhysicalProcessors());
    std::printf("  page size: %zu bytes\n", VSystem::GetVMPageSize());
    std::printf("  uptime: %d s\n", VSystem::GetUptime());
    std::printf("  bundle folder: %s (%s)\n", platform::MainBundleFolder().c_str(),
                platform::IsInsideBundle() ? "bundle" : "no bundle");

    std::printf("Memory manager\n");
    VCppMemMgr* manager = VObject::sCppMemMgr;
    Check(manager != nullptr, "made before main");
    if (manager == nullptr)
        return 1;
    std::printf("  allocator: %s\n", manager->IsSystemMode() ? "system" : "toolbox heaps");
    void* block = VMemory::NewPtrClear(1000, MakeOsType("test"));
    Check(block != nullptr && VMemory::GetPtrSize(block) >= 1000, "allocates a zeroed block");
    block = VMemory::SetPtrSize(block, 100000);
    Check(block != nullptr, "grows a block");
    VMemory::DisposePtr(block);
    Check(manager->Calloc(2, SIZE_MAX, 0) == nullptr, "refuses an overflowing count x size");
    VMemoryBuffer<> buffer;
    Check(buffer.AddData("hello", 5) && buffer.GetDataSize() == 5, "memory buffer appends");

    std::printf("Reference counting\n");
    std::atomic<int> destroyed{0};
    {
        auto* object = new Counted(destroyed);
        VRefPtr<Counted> held(object);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([object] {
                for (int i = 0; i < 100000; ++i) {
                    object->Retain();
                    object->Release();
                }
            });
        for (auto& thread : threads)
            thread.join();
        Check(object->GetRefCount() == 1, "count stays right under threads");
    }
    Check(destroyed == 1, "last release destroys the object");

    std::printf("Locks\n");
    VCriticalSection section;
    long counter = 0;
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 50000; ++i) {
                    section.Lock();
                    ++counter;
                    section.Unlock();
                }
            });
        for (auto& thread : threads)
            thread.join();
    }
    Check(counter == 200000, "critical section excludes");
    auto* event = new VSyncEvent;
    Check(!event->Lock(0), "event starts unsignalled");
    event->Signal();
    Check(event->Lock(0) && event->Lock(), "event stays signalled");
    event->Release();

    const uint32 start = VSystem::GetCurrentTime();
    VSystem::Delay(20);
    Check(VSystem::GetCurrentTime() - start >= 20, "Delay sleeps at least as long as asked");

    std::printf("%s\n", sFailures == 0 ? "All checks passed." : "Some checks failed.");
    VTaskMgr::Get()->DeInit();
    return sFailures == 0 ? 0 : 1;
}
