#pragma once
// Polling with a generous limit, for tests that wait for another thread
// instead of sleeping a fixed time.

#include <chrono>
#include <thread>

#include "toolbox/foundation/VTypes.h"

namespace vemo::test {

// Polls `done` until it answers true; false when the limit passed, by
// default a generous minute.
template <class Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::minutes(1))
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline int64 MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vemo::test
