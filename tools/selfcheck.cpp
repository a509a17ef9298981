// vemo-selfcheck: exercises the toolbox foundation and values on this machine
// and prints what it finds. Exits with status 1 when a check fails.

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
#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VProcessIPC.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VArrayLong.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VValueBag.h"

namespace {

using namespace vemo;

// Number of failed checks, which decides the exit status. It is a plain int because Check is
// called from the main thread only, never from the threads started below.
int sFailures = 0;

// A failed check is printed and counted but does not stop the run, so one run can show several
// failures.
void Check(bool ok, const char* what)
{
    std::printf("  [%s] %s\n", ok ? " ok " : "FAIL", what);
    if (!ok)
        ++sFailures;
}

// Counts destructions in a variable outside the object, which can still be read once the object is
// gone.
class Counted : public VObject, public IRefCountable {
public:
    explicit Counted(std::atomic<int>& destroyed) : fDestroyed(destroyed) {}
    ~Counted() override { ++fDestroyed; }

private:
    std::atomic<int>& fDestroyed;
};

}  // namespace

int main(int argc, char** argv)
{
    // The toolbox starts as in any program: the process object's start-up
    // makes the task manager with this thread as the main task, and its end
    // shuts everything down again.
    sProcessCommandLineArgc = argc;
    sProcessCommandLineArgv = argv;
    // Declared before the objects the checks use, so it is destroyed after them and the toolbox is
    // still up when they go.
    VProcessIPC process;
    if (!process.Init(VProcess::kLoggerFlag)) {
        std::printf("The toolbox did not start.\n");
        return process.GetExitStatus();
    }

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
    // Unlike other failed checks this one ends the run, as the checks below call the manager
    // directly.
    if (manager == nullptr)
        return 1;
    std::printf("  allocator: %s\n", manager->IsSystemMode() ? "system" : "toolbox heaps");
    void* block = VMemory::NewPtrClear(1000, MakeOsType("test"));
    Check(block != nullptr && VMemory::GetPtrSize(block) >= 1000, "allocates a zeroed block");
    // The block may move when it grows from 1000 to 100000 bytes, so the old pointer is replaced
    // by the result.
    block = VMemory::SetPtrSize(block, 100000);
    Check(block != nullptr, "grows a block");
    VMemory::DisposePtr(block);
    // 2 x SIZE_MAX does not fit in a size_t and would wrap to SIZE_MAX - 1. The manager has to
    // notice that and answer null.
    Check(manager->Calloc(2, SIZE_MAX, 0) == nullptr, "refuses an overflowing count x size");
    VMemoryBuffer<> buffer;
    Check(buffer.AddData("hello", 5) && buffer.GetDataSize() == 5, "memory buffer appends");

    std::printf("Reference counting\n");
    std::atomic<int> destroyed{0};
    {
        auto* object = new Counted(destroyed);
        // The only lasting owner: the count must be back at 1 once the threads are done, and the
        // end of this block drops that last reference.
        VRefPtr<Counted> held(object);
        std::vector<std::thread> threads;
        // Four threads make 400000 Retain and Release pairs on one object. A lost update would
        // leave the count off 1 or destroy the object too early.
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
    // Read after the block has ended and held is gone. 0 would mean a leaked object, more than 1 a
    // repeated destruction.
    Check(destroyed == 1, "last release destroys the object");

    std::printf("Locks\n");
    VCriticalSection section;
    // Deliberately not atomic: only the critical section protects it. 4 threads x 50000 rounds
    // give 200000, and overlapping increments would fall short of that.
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
    // A timeout of 0 asks without waiting, so an unsignalled event answers false at once.
    Check(!event->Lock(0), "event starts unsignalled");
    event->Signal();
    // The second Lock has no timeout and would hang if the first had used up the signal. It runs
    // only when the first succeeded.
    Check(event->Lock(0) && event->Lock(), "event stays signalled");
    event->Release();

    const uint32 start = VSystem::GetCurrentTime();
    VSystem::Delay(20);
    // Only the lower bound is checked, since a busy machine can make the sleep longer.
    Check(VSystem::GetCurrentTime() - start >= 20, "Delay sleeps at least as long as asked");

    std::printf("Intl manager, times and values\n");
    const VIntlMgr* intl = VTask::GetCurrentIntlManager();
    Check(intl != nullptr, "the process has an intl manager");
    if (intl != nullptr) {
        std::printf("  dialect %u: decimal separator \"%s\", short date pattern \"%s\"\n", intl->GetDialectCode(),
                    to_string(intl->GetDecimalSeparator()).c_str(), to_string(intl->GetShortDatePattern()).c_str());
    }
    VTime now;
    VTime::Now(now);
    VString text;
    now.GetRfc3339String(text, eRfc3339_UTC);
    VString local;
    now.FormatByOS(local, false);
    std::printf("  now: %s (local: %s)\n", to_string(text).c_str(), to_string(local).c_str());
    VTime back;
    // Compares time stamps, not texts, so the UTC text must keep all the precision the stamp has.
    // The local text is only printed.
    Check(back.FromRfc3339String(text) && back.GetStamp() == now.GetStamp(), "RFC 3339 text reads back");

    VArrayLong numbers;
    for (int32 value : {42, -7, 1000, 0, 13})
        numbers.AppendLong(value);
    // Positions count from 1. Sorted, the values are -7, 0, 13, 42, 1000, so the check looks at
    // the first and the fifth.
    numbers.Sort(1, numbers.GetCount(), 0);
    Check(numbers.GetLong(1) == -7 && numbers.GetLong(5) == 1000, "an array of longs sorts");

    VRefPtr<VValueBag> bag;
    bag.Adopt(new VValueBag());
    // The angle brackets are markup in XML, so the dump printed below shows how they are escaped.
    // No check covers that output.
    bag->SetString(VValueBag::StKey("name"), VString("vemo <toolbox>"));
    bag->SetTime(VValueBag::StKey("checked"), now);
    VRefPtr<VValueBag> child;
    child.Adopt(new VValueBag());
    child->SetLong(VValueBag::StKey("count"), 3);
    bag->AddElement(VValueBag::StKey("item"), child.Get());
    VString xml;
    bag->DumpXML(xml, VString("selfcheck"), false);
    std::printf("  bag as XML: %s\n", to_string(xml).c_str());
    VPtrStream out;
    out.OpenWriting();
    const VError written = bag->WriteToStream(&out, 0);
    out.CloseWriting();
    // Reads from the buffer of out, which therefore has to be closed first and to stay alive while
    // in is used.
    VConstPtrStream in(out.GetDataPtr(), out.GetDataSize());
    in.OpenReading();
    VRefPtr<VValueBag> copy;
    copy.Adopt(new VValueBag());
    const VError read = copy->ReadFromStream(&in, 0);
    VString json;
    VString copyJSON;
    bag->GetJSONString(json, 0);
    copy->GetJSONString(copyJSON, 0);
    // The two bags are compared through their JSON texts, made with the same options, which takes
    // in the child element as well as the attributes.
    Check(written == VE_OK && read == VE_OK && json.EqualToStringRaw(copyJSON),
          "a bag reads back from its stream form");

    std::printf("%s\n", sFailures == 0 ? "All checks passed." : "Some checks failed.");
    return sFailures == 0 ? 0 : 1;
}
