// The threads stand-in: threads with a chosen stack, thread keys, names,
// semaphores and thread times.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "platform/Threads.h"

namespace vemo::platform {
namespace {

// Filled by Probe on the new thread and read by the test after JoinThread, so the two threads do
// not touch it at once. The value starts as a non-null pointer, so a null found later was really
// written by Probe.
struct StackProbe {
    std::size_t size = 0;
    int32_t id = 0;
    void* value = reinterpret_cast<void*>(1);
    ThreadKey key = 0;
};

void Probe(void* argument)
{
    auto* probe = static_cast<StackProbe*>(argument);
    probe->size = CurrentThreadStackSize();
    probe->id = CurrentThreadID();
    probe->value = GetThreadValue(probe->key);  // each thread starts with null
}

TEST(Threads, ThreadsGetWholePagesOfStackAndAnIDOfTheirOwn)
{
    StackProbe probe;
    ASSERT_TRUE(CreateThreadKey(&probe.key));
    // Set on this thread before the other starts. The new thread must still read null, and this
    // thread must find its own value afterwards.
    SetThreadValue(probe.key, &probe);
    ThreadHandle thread = 0;
    // Starts as a text so that the check for null shows that a successful CreateThread resets it.
    const char* failed = "none";
    ASSERT_EQ(CreateThread(300000, Probe, &probe, &thread, &failed), 0);
    EXPECT_EQ(failed, nullptr);
    JoinThread(thread);
    EXPECT_GE(probe.size, 300000u);
    // The size may be rounded up to whole pages: 300000 becomes 303104 with pages of 4096 bytes
    // and 327680 with pages of 65536. Both lie below the bound of 431072.
    EXPECT_LT(probe.size, 300000u + 2 * 65536u);
    EXPECT_GT(probe.id, 0);
    EXPECT_NE(probe.id, CurrentThreadID());
    EXPECT_EQ(probe.value, nullptr);
    EXPECT_EQ(GetThreadValue(probe.key), &probe);
    DeleteThreadKey(probe.key);
}

TEST(Threads, SemaphoresCountSignalsAndTimeOut)
{
    int error = -1;
    Semaphore* semaphore = CreateSemaphore(&error);
    ASSERT_NE(semaphore, nullptr);
    SignalSemaphore(semaphore);
    SignalSemaphore(semaphore);
    // Two signals were counted, so both waits succeed at once, the first even with a timeout of 0.
    EXPECT_EQ(WaitSemaphore(semaphore, 0), SemaphoreWait::Signalled);
    EXPECT_EQ(WaitSemaphore(semaphore), SemaphoreWait::Signalled);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitSemaphore(semaphore, 30), SemaphoreWait::TimedOut);
    // Five milliseconds of slack allow for coarse timers. There is no upper bound, as a busy
    // machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    // The test seam: the next wait is broken as by a signal.
    InterruptSemaphoreWaitsForTests(1);
    SignalSemaphore(semaphore);
    EXPECT_EQ(WaitSemaphore(semaphore), SemaphoreWait::Interrupted);
    // The interrupted wait did not use up the signal, so this one still finds it.
    EXPECT_EQ(WaitSemaphore(semaphore), SemaphoreWait::Signalled);
    DestroySemaphore(semaphore);
}

struct NameProbe {
    const char* name;
    std::string seen;
};

void RenameAndRead(void* argument)
{
    auto* probe = static_cast<NameProbe*>(argument);
    SetCurrentThreadName(probe->name);
    // Larger than any name that can be kept, so a cut seen in the result comes from setting the
    // name and not from this buffer.
    char buffer[32];
    GetCurrentThreadName(buffer, sizeof buffer);
    probe->seen = buffer;
}

TEST(Threads, NamesAreCutToFifteenBytesWholeCharactersOnly)
{
    struct Row {
        const char* name;
        const char* kept;
    };
    // Linux keeps 15 bytes and a NUL. Fourteen letters and a two-byte character make 16 bytes, so
    // the whole character goes and 14 remain. Six characters of three bytes make 18, of which five
    // fit exactly.
    const Row rows[] = {
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"sixteen bytes ok", "sixteen bytes o"},
        {"abcdefghijklmn\xc3\xa9", "abcdefghijklmn"},  // a two-byte character across the cut
        {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
         "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"},
    };
    for (const Row& row : rows) {
        NameProbe probe{row.name, {}};
        ThreadHandle thread = 0;
        ASSERT_EQ(CreateThread(65536, RenameAndRead, &probe, &thread), 0);
        JoinThread(thread);
        EXPECT_EQ(probe.seen, row.kept) << row.name;
    }
}

TEST(Threads, TheMainThreadKeepsTheProcessName)
{
    char before[32];
    GetCurrentThreadName(before, sizeof before);
    // On Linux the main thread's name is also the process name, so this call must change nothing.
    SetCurrentThreadName("renamed");
    char after[32];
    GetCurrentThreadName(after, sizeof after);
    EXPECT_STREQ(before, after);
}

TEST(Threads, TimesOfAThread)
{
    // The start values lie outside the valid ranges, so a result that was never written fails the
    // checks.
    double system = -1, user = -1, usage = -1;
    EXPECT_TRUE(GetThreadCPUTimes(CurrentThreadID(), &system, &user));
    EXPECT_GE(system, 0);
    EXPECT_GE(user, 0);
    EXPECT_TRUE(GetThreadCPUUsage(CurrentThreadID(), &usage));
    EXPECT_GE(usage, 0);
    EXPECT_LE(usage, 1);
    EXPECT_FALSE(GetThreadCPUTimes(-5, &system, &user));
    EXPECT_FALSE(GetThreadCPUUsage(-5, &usage));
    EXPECT_GE(StackLimit(), 65536u);
}

}  // namespace
}  // namespace vemo::platform
