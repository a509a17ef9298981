#pragma once
// The toolbox spin lock: a lock on bit 31 of a 32-bit word.
//
// The word belongs to the structure that embeds it; the lock sets and clears
// bit 31 and never changes bits 0 to 30. The lock has no instances: callers go
// through the process-wide routine pointers, `SpinLock::Lock(&word)` and
// `SpinLock::Unlock(&word)`. How a contended lock waits is chosen once, at
// start-up, by the optional tuning file "spinlock.prm" beside the executable:
//
//   { "mode": "alwaysSleep" | "loopMaxSpinsAndYields" | "maxSpinsThenLoopYields",
//     "maxSpins": <number>, "yieldAfterCheckEvent": <true|false> }
//
// Every key is optional; a missing file, a file that is not a JSON object or a
// value of the wrong type leaves the defaults in force, silently.

#include <atomic>
#include <string>
#include <string_view>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class SpinLock {
public:
    SpinLock() = delete;

    // Bit 31 of the word: set while the lock is held.
    static constexpr int32 kLockedBit = static_cast<int32>(0x80000000u);

    // How a contended lock waits.
    enum class Mode : int32 {
        // Up to the spin budget of attempts, then one yield before each further
        // attempt (the default).
        kMaxSpinsThenLoopYields = 0,
        // Rounds of up to the spin budget of attempts, each round followed by
        // one yield and one more attempt.
        kLoopMaxSpinsAndYields = 1,
        // One attempt, then a yield or a 1 ms sleep before each further attempt.
        kAlwaysSleep = 2,
    };

    // Takes the lock word: returns once this caller has set bit 31; answers the
    // word's value before that.
    using LockRoutine = int32 (*)(std::atomic<int32>* word);
    // Releases the lock word: clears bit 31. Only the holder calls it.
    using UnlockRoutine = void (*)(std::atomic<int32>* word);

    // The routine that takes a lock word: the one of the configured mode.
    static LockRoutine Lock;
    // The routine that releases a lock word; the same in every mode.
    static UnlockRoutine Unlock;

    // Reads "spinlock.prm" from the executable's folder, but only while the
    // task manager counts exactly one running task. Called by the task
    // manager's initialisation.
    static void Configure();
    // Reads the settings from the file at `path` (a missing or unreadable file
    // changes nothing; a UTF-8 byte-order mark is skipped).
    static void ConfigureFromFile(const std::string& path);
    // Reads the settings from JSON text. Unlike Configure, these two do not
    // look at the task count: call them only while no other thread uses a lock.
    static void ConfigureFromText(std::string_view jsonText);
    // Puts the defaults back: "maxSpinsThenLoopYields", a budget of 1, no yield
    // after a waited event. Same proviso as above.
    static void RestoreDefaults();

    static LockRoutine GetRoutine(Mode mode);
    // The spin budget: how many attempts a contended lock makes in a row
    // before it yields (any value below 1 counts as 1).
    static int32 GetMaxSpins();
    // Whether a critical section yields the processor after it lost the race
    // to install its wait event.
    static bool GetYieldAfterCheckEvent();

    // Test seam: runs the routine of `mode` on `word` exactly as SpinLock::Lock
    // does, but reports each step to `observer` and neither yields nor sleeps.
    enum class Step : int32 { kAttempt, kYield, kSleep };
    using StepObserver = void (*)(void* context, Step step, int32 milliseconds);
    static int32 LockObserved(Mode mode, std::atomic<int32>* word, StepObserver observer, void* context);
};

}  // namespace vemo
