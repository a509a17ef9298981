#include "toolbox/foundation/SpinLock.h"

#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>

#include "toolbox/foundation/VSystem.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/files/VFile.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/foundation/VASCII.h"

namespace vemo {

namespace {

constexpr int32 kDefaultMaxSpins = 1;
constexpr bool kDefaultYieldAfterCheckEvent = false;

// Read on every contended lock by every thread, written only while a single
// thread runs: relaxed atomics cost nothing here and keep the reads defined.
std::atomic<int32> sMaxSpins{kDefaultMaxSpins};
std::atomic<bool> sYieldAfterCheckEvent{kDefaultYieldAfterCheckEvent};

int32 Budget()
{
    const int32 spins = sMaxSpins.load(std::memory_order_relaxed);
    return spins < 1 ? 1 : spins;
}

// One attempt: sets bit 31 and answers whether it was clear before. A word
// already seen locked is not written, so waiters spin on a shared cache line.
inline bool TryAttempt(std::atomic<int32>* word, int32& previous)
{
    previous = word->load(std::memory_order_relaxed);
    if ((previous & SpinLock::kLockedBit) != 0)
        return false;
    previous = word->fetch_or(SpinLock::kLockedBit, std::memory_order_acquire);
    return (previous & SpinLock::kLockedBit) == 0;
}

// What the routines do between attempts, in production.
struct SystemSteps {
    bool Attempt(std::atomic<int32>* word, int32& previous) { return TryAttempt(word, previous); }
    void Yield() { VTaskMgr::YieldNow(); }
    void Sleep(int32 milliseconds) { VTask::Sleep(milliseconds); }
};

// The same steps reported to an observer, for the tests.
struct ObservedSteps {
    SpinLock::StepObserver observer;
    void* context;

    bool Attempt(std::atomic<int32>* word, int32& previous)
    {
        observer(context, SpinLock::Step::kAttempt, 0);
        return TryAttempt(word, previous);
    }
    void Yield() { observer(context, SpinLock::Step::kYield, 0); }
    void Sleep(int32 milliseconds) { observer(context, SpinLock::Step::kSleep, milliseconds); }
};

template <class Steps>
int32 MaxSpinsThenLoopYields(std::atomic<int32>* word, Steps& steps)
{
    int32 previous = 0;
    const int32 budget = Budget();
    for (int32 i = 0; i < budget; ++i) {
        if (steps.Attempt(word, previous))
            return previous;
    }
    for (;;) {
        steps.Yield();
        if (steps.Attempt(word, previous))
            return previous;
    }
}

template <class Steps>
int32 LoopMaxSpinsAndYields(std::atomic<int32>* word, Steps& steps)
{
    int32 previous = 0;
    const int32 budget = Budget();
    for (;;) {
        for (int32 i = 0; i < budget; ++i) {
            if (steps.Attempt(word, previous))
                return previous;
        }
        steps.Yield();
        if (steps.Attempt(word, previous))
            return previous;
    }
}

template <class Steps>
int32 AlwaysSleep(std::atomic<int32>* word, Steps& steps)
{
    int32 previous = 0;
    if (steps.Attempt(word, previous))
        return previous;
    // Yield while few attempts have failed, sleep once the count reaches the
    // limit; machines with many processors yield for longer.
    const uint32 processors = VSystem::GetNumberOfLogicalProcessors();
    const int32 limit = processors >= 9 ? static_cast<int32>(processors) : 8;
    // The count stops at the limit: only "below the limit or not" matters.
    for (int32 count = 1;; count = count < limit ? count + 1 : limit) {
        steps.Sleep(count < limit ? 0 : 1);
        if (steps.Attempt(word, previous))
            return previous;
    }
}

int32 LockMaxSpinsThenLoopYields(std::atomic<int32>* word)
{
    SystemSteps steps;
    return MaxSpinsThenLoopYields(word, steps);
}

int32 LockLoopMaxSpinsAndYields(std::atomic<int32>* word)
{
    SystemSteps steps;
    return LoopMaxSpinsAndYields(word, steps);
}

int32 LockAlwaysSleep(std::atomic<int32>* word)
{
    SystemSteps steps;
    return AlwaysSleep(word, steps);
}

void UnlockWord(std::atomic<int32>* word)
{
    // An atomic and-not rather than a plain store: bits 0 to 30 stay exactly
    // as the embedding structure left them.
    word->fetch_and(~SpinLock::kLockedBit, std::memory_order_release);
}

// Truncation toward zero, saturated to the int32 range.
int32 TruncateToInt32(double value)
{
    constexpr double kMax = static_cast<double>(std::numeric_limits<int32>::max());
    constexpr double kMin = static_cast<double>(std::numeric_limits<int32>::min());
    if (value >= kMax)
        return std::numeric_limits<int32>::max();
    if (value <= kMin)
        return std::numeric_limits<int32>::min();
    return static_cast<int32>(value);
}

}  // namespace

SpinLock::LockRoutine SpinLock::Lock = &LockMaxSpinsThenLoopYields;
SpinLock::UnlockRoutine SpinLock::Unlock = &UnlockWord;

SpinLock::LockRoutine SpinLock::GetRoutine(Mode mode)
{
    switch (mode) {
        case Mode::kLoopMaxSpinsAndYields: return &LockLoopMaxSpinsAndYields;
        case Mode::kAlwaysSleep: return &LockAlwaysSleep;
        case Mode::kMaxSpinsThenLoopYields: break;
    }
    return &LockMaxSpinsThenLoopYields;
}

int32 SpinLock::GetMaxSpins()
{
    return sMaxSpins.load(std::memory_order_relaxed);
}

bool SpinLock::GetYieldAfterCheckEvent()
{
    return sYieldAfterCheckEvent.load(std::memory_order_relaxed);
}

void SpinLock::RestoreDefaults()
{
    Lock = &LockMaxSpinsThenLoopYields;
    sMaxSpins.store(kDefaultMaxSpins, std::memory_order_relaxed);
    sYieldAfterCheckEvent.store(kDefaultYieldAfterCheckEvent, std::memory_order_relaxed);
}

void SpinLock::Configure()
{
    if (VTaskMgr::Get()->GetTaskCount(false) != 1)
        return;
    // Only the executable's own folder is looked in; without a process object
    // there is no file.
    const VProcess* process = VProcess::Get();
    if (process == nullptr)
        return;
    VFile* file = process->RetainFile(VProcess::kFolderExecutable, VString("spinlock.prm"), 0);
    if (file == nullptr)
        return;
    VString path;
    file->GetPlatformPath(path, FPS_POSIX);
    file->Release();
    ConfigureFromFile(to_string(path));
}

void SpinLock::ConfigureFromFile(const std::string& path)
{
    // The settings are optional: a file that cannot be read, whatever the
    // reason (the stream library reports some read errors by throwing, a folder
    // of that name for one), leaves the defaults, and nothing escapes to the
    // task manager's initialisation.
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open())
            return;
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad())
            return;
        std::string_view content(text);
        if (content.substr(0, 3) == "\xEF\xBB\xBF")
            content.remove_prefix(3);
        ConfigureFromText(content);
    } catch (const std::exception&) {
    }
}

void SpinLock::ConfigureFromText(std::string_view jsonText)
{
    // Strictly, so that a broken file changes nothing; its parse errors are
    // not the caller's.
    VJSONValue settings;
    {
        StErrorContextInstaller quiet(false, true);
        const VString text(jsonText.data(), jsonText.size(), VTC_UTF_8);
        if (VJSONImporter::ParseString(text, settings, 0x3) != VE_OK || !settings.IsObject())
            return;
    }

    const VJSONValue mode = settings.GetProperty("mode");
    if (mode.IsString()) {
        VString text;
        mode.GetString(text);
        const std::string name = to_string(text);
        if (EqualsIgnoringASCIICase(name, "alwaysSleep"))
            Lock = GetRoutine(Mode::kAlwaysSleep);
        else if (EqualsIgnoringASCIICase(name, "loopMaxSpinsAndYields"))
            Lock = GetRoutine(Mode::kLoopMaxSpinsAndYields);
        else if (EqualsIgnoringASCIICase(name, "maxSpinsThenLoopYields"))
            Lock = GetRoutine(Mode::kMaxSpinsThenLoopYields);
    }

    const VJSONValue maxSpins = settings.GetProperty("maxSpins");
    if (maxSpins.IsNumber() && !std::isnan(maxSpins.GetNumber()))
        sMaxSpins.store(TruncateToInt32(maxSpins.GetNumber()), std::memory_order_relaxed);

    const VJSONValue yieldAfterCheckEvent = settings.GetProperty("yieldAfterCheckEvent");
    if (yieldAfterCheckEvent.IsBool())
        sYieldAfterCheckEvent.store(yieldAfterCheckEvent.GetBool(), std::memory_order_relaxed);
}

int32 SpinLock::LockObserved(Mode mode, std::atomic<int32>* word, StepObserver observer, void* context)
{
    ObservedSteps steps{observer, context};
    switch (mode) {
        case Mode::kLoopMaxSpinsAndYields: return LoopMaxSpinsAndYields(word, steps);
        case Mode::kAlwaysSleep: return AlwaysSleep(word, steps);
        case Mode::kMaxSpinsThenLoopYields: break;
    }
    return MaxSpinsThenLoopYields(word, steps);
}

}  // namespace vemo
