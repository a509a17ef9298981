/*
 * Wraps pthreads, futexes, membarrier, POSIX semaphores and the per-thread stat lines of /proc. A
 * new thread's routine and argument travel in a heap block that passes from CreateThread to
 * ThreadEntry. ProcessBarrier depends on an earlier successful EnableProcessBarrier, and both CPU
 * queries go through one parser, ReadThreadStat. Semaphore waits first draw on a process-wide
 * count of simulated interruptions, which InterruptSemaphoreWaitsForTests sets.
 */
#include "platform/Threads.h"

#include "platform/VirtualMemory.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace vemo::platform {

namespace {

// Lives on the heap because CreateThread may return before the new thread has read it.
struct ThreadStart {
    ThreadRoutine routine;
    void* argument;
};

void* ThreadEntry(void* start)
{
    // Copied and freed before the routine runs, so nothing leaks if the routine ends the thread
    // without returning.
    const ThreadStart copy = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    copy.routine(copy.argument);
    return nullptr;
}

std::size_t RoundUpToPage(std::size_t size)
{
    const std::size_t page = PageSize();
    // With 4096-byte pages, 5000 gives 9095 / 4096 * 4096 = 8192, and 0 stays 0.
    return (size + page - 1) / page * page;
}

}  // namespace

// Returns 0 or a pthread error number. The handle is written only on success; outFailedCall may be
// null, and otherwise receives the failing call's name, or null on success. The thread starts
// joinable, so its resources stay held until it is joined or detached.
int CreateThread(std::size_t stackSize, ThreadRoutine routine, void* argument, ThreadHandle* outHandle,
                 const char** outFailedCall)
{
    static_assert(sizeof(ThreadHandle) == sizeof(pthread_t));
    const char* failed = nullptr;
    pthread_attr_t attributes;
    int result = ::pthread_attr_init(&attributes);
    if (result != 0) {
        if (outFailedCall != nullptr)
            *outFailedCall = "pthread_attr_init";
        return result;
    }
    std::size_t size = RoundUpToPage(stackSize);
    const std::size_t least = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    // pthread_attr_setstacksize refuses sizes below this minimum with EINVAL, so small requests, 0
    // included, are raised to it.
    if (size < least)
        size = RoundUpToPage(least);
    result = ::pthread_attr_setstacksize(&attributes, size);
    if (result != 0)
        failed = "pthread_attr_setstacksize";
    if (result == 0) {
        result = ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
        if (result != 0)
            failed = "pthread_attr_setdetachstate";
    }
    if (result == 0) {
        auto* start = new ThreadStart{routine, argument};
        pthread_t thread;
        result = ::pthread_create(&thread, &attributes, ThreadEntry, start);
        // No thread exists to run ThreadEntry, so the block still belongs to this function.
        if (result != 0) {
            delete start;
            failed = "pthread_create";
        } else {
            *outHandle = static_cast<ThreadHandle>(thread);
        }
    }
    ::pthread_attr_destroy(&attributes);
    if (outFailedCall != nullptr)
        *outFailedCall = failed;
    return result;
}

void JoinThread(ThreadHandle thread)
{
    ::pthread_join(static_cast<pthread_t>(thread), nullptr);
}

void DetachThread(ThreadHandle thread)
{
    ::pthread_detach(static_cast<pthread_t>(thread));
}

ThreadHandle CurrentThread()
{
    return static_cast<ThreadHandle>(::pthread_self());
}

// The kernel's thread number, which the /proc path in ReadThreadStat needs; it is not the pthread
// handle that CurrentThread returns.
int32_t CurrentThreadID()
{
    return static_cast<int32_t>(::gettid());
}

void SetCurrentThreadName(const char* utf8Name)
{
    // The main thread's name is the process's own name (ps, /proc/<pid>/comm,
    // pidof): it keeps it.
    if (::gettid() == ::getpid())
        return;
    // Linux keeps 15 bytes and a terminator, and pthread_setname_np rejects longer names. Ten
    // two-byte letters (20 bytes) are cut at 15, inside the eighth letter, so the length backs up
    // to 14 and seven whole letters remain.
    char name[16];
    std::size_t length = std::strlen(utf8Name);
    if (length > 15) {
        length = 15;
        // Never cut inside a character: back up over continuation bytes.
        while (length > 0 && (static_cast<unsigned char>(utf8Name[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(name, utf8Name, length);
    name[length] = '\0';
    ::pthread_setname_np(::pthread_self(), name);
}

void GetCurrentThreadName(char* buffer, std::size_t size)
{
    if (size == 0)
        return;
    // glibc fails here for buffers under 16 bytes, however short the name is; the caller then gets
    // an empty text.
    if (::pthread_getname_np(::pthread_self(), buffer, size) != 0)
        buffer[0] = '\0';
}

namespace {

bool CurrentStack(void** low, std::size_t* size)
{
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0)
        return false;
    const bool found = ::pthread_attr_getstack(&attributes, low, size) == 0;
    ::pthread_attr_destroy(&attributes);
    return found;
}

}  // namespace

std::size_t CurrentThreadStackSize()
{
    void* low = nullptr;
    std::size_t size = 0;
    return CurrentStack(&low, &size) ? size : 0;
}

void* CurrentThreadStackTop()
{
    void* low = nullptr;
    std::size_t size = 0;
    if (!CurrentStack(&low, &size))
        return nullptr;
    // The reported address is the lowest one, so adding the size gives the end just past the
    // highest byte.
    return static_cast<char*>(low) + size;
}

// The soft limit in bytes, or 1 MiB when the query fails or the limit is infinite and so gives no
// usable size.
std::size_t StackLimit()
{
    constexpr std::size_t kFallback = 1024 * 1024;
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kFallback;
    return static_cast<std::size_t>(limit.rlim_cur);
}

void YieldProcessor()
{
    ::sched_yield();
}

bool EnableProcessBarrier()
{
    // The query returns a bit mask of supported commands, or a negative value where the kernel
    // lacks the call. Registration must come before the first barrier, as the kernel refuses the
    // private expedited command to unregistered processes.
    const long commands = ::syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return false;
    return ::syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

void ProcessBarrier()
{
    // After a successful registration the call cannot fail; if it ever did,
    // the callers' protocol would no longer hold, so stop rather than go on.
    if (::syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
        std::abort();
}

namespace {

// Fields 14 (utime), 15 (stime) and 22 (starttime) of the thread's stat
// line, in clock ticks.
bool ReadThreadStat(int32_t threadID, double* user, double* system, double* start)
{
    std::ifstream in("/proc/self/task/" + std::to_string(threadID) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    // The command name is in parentheses and may hold blanks: skip past it.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    // The last parenthesis counts, since the name may itself hold one. Skipping two characters
    // also drops the blank: "12 (a) b) S 1" leaves "S 1".
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double values[3] = {0, 0, 0};
    // Field 3 (state) comes first after the name.
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 14)
            values[0] = std::strtod(field.c_str(), nullptr);
        else if (index == 15)
            values[1] = std::strtod(field.c_str(), nullptr);
        else if (index == 22) {
            values[2] = std::strtod(field.c_str(), nullptr);
            // At 100 ticks per second, 250 ticks become 2.5 seconds. The outputs are written only
            // once field 22 is reached, so a short line leaves them untouched.
            const double hertz = static_cast<double>(::sysconf(_SC_CLK_TCK));
            *user = values[0] / hertz;
            *system = values[1] / hertz;
            *start = values[2] / hertz;
            return true;
        }
    }
    return false;
}

}  // namespace

bool GetThreadCPUTimes(int32_t threadID, double* systemSeconds, double* userSeconds)
{
    double user = 0, system = 0, start = 0;
    if (!ReadThreadStat(threadID, &user, &system, &start))
        return false;
    *systemSeconds = system;
    *userSeconds = user;
    return true;
}

// Average share of one processor over the thread's whole life, from 0 to 1, not its recent load.
bool GetThreadCPUUsage(int32_t threadID, double* usage)
{
    double user = 0, system = 0, start = 0;
    if (!ReadThreadStat(threadID, &user, &system, &start))
        return false;
    // The start time counts from boot with suspended time included, as this clock does;
    // CLOCK_MONOTONIC leaves suspension out and would make the life too short.
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double lived = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - start;
    // 3 seconds of processor time in a life of 12 give 0.25. A life of zero, possible for a fresh
    // thread, must not reach the division.
    double share = lived > 0 ? (user + system) / lived : 0;
    if (share > 1)
        share = 1;
    *usage = share;
    return true;
}

static_assert(sizeof(ThreadKey) == sizeof(pthread_key_t));

bool CreateThreadKey(ThreadKey* outKey)
{
    pthread_key_t key;
    // No destructor is registered, so a value still set when its thread ends is not released by
    // the key.
    if (::pthread_key_create(&key, nullptr) != 0)
        return false;
    *outKey = key;
    return true;
}

void DeleteThreadKey(ThreadKey key)
{
    ::pthread_key_delete(key);
}

void* GetThreadValue(ThreadKey key)
{
    return ::pthread_getspecific(key);
}

void SetThreadValue(ThreadKey key, void* value)
{
    ::pthread_setspecific(key, value);
}

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && std::atomic<int32_t>::is_always_lock_free,
              "the kernel waits on the word itself");

// The kernel compares the word and goes to sleep as one step, so a wake after a change is not lost
// in between. A return proves nothing about the word.
void WaitOnWord(const std::atomic<int32_t>* word, int32_t expected)
{
    // EAGAIN (the word no longer holds `expected`) and EINTR both mean: look
    // again, which is the caller's job anyway.
    ::syscall(SYS_futex, const_cast<std::atomic<int32_t>*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr,
              0);
}

// Wakes at most count waiters. The word must change before this call, or a woken thread finds the
// old value and sleeps again.
void WakeWord(const std::atomic<int32_t>* word, int32_t count)
{
    ::syscall(SYS_futex, const_cast<std::atomic<int32_t>*>(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

struct Semaphore {
    sem_t semaphore;
};

namespace {

std::atomic<int> sInterruptsForTests{0};

// A failed exchange reloads the count, so concurrent waits never take more than was set. With a
// count of 2, two waits are interrupted and the third really waits.
bool TakeInterruptForTests()
{
    int left = sInterruptsForTests.load(std::memory_order_relaxed);
    while (left > 0) {
        if (sInterruptsForTests.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

}  // namespace

void InterruptSemaphoreWaitsForTests(int count)
{
    sInterruptsForTests.store(count, std::memory_order_relaxed);
}

// The count starts at 0, so a wait blocks until the first signal. On failure the result is null
// and outError, if given, receives errno.
Semaphore* CreateSemaphore(int* outError)
{
    auto* made = new Semaphore;
    if (::sem_init(&made->semaphore, 0, 0) != 0) {
        if (outError != nullptr)
            *outError = errno;
        delete made;
        return nullptr;
    }
    return made;
}

// No thread may still be waiting, as sem_destroy is then undefined.
void DestroySemaphore(Semaphore* semaphore)
{
    if (semaphore == nullptr)
        return;
    ::sem_destroy(&semaphore->semaphore);
    delete semaphore;
}

void SignalSemaphore(Semaphore* semaphore)
{
    ::sem_post(&semaphore->semaphore);
}

// Does not retry after a signal: the caller gets Interrupted and must decide whether to wait
// again.
SemaphoreWait WaitSemaphore(Semaphore* semaphore)
{
    if (TakeInterruptForTests())
        return SemaphoreWait::Interrupted;
    if (::sem_wait(&semaphore->semaphore) == 0)
        return SemaphoreWait::Signalled;
    return SemaphoreWait::Interrupted;
}

// Unlike the untimed wait, this one absorbs real signals, so Interrupted comes only from the test
// count. Negative times count as 0.
SemaphoreWait WaitSemaphore(Semaphore* semaphore, int milliseconds)
{
    if (TakeInterruptForTests())
        return SemaphoreWait::Interrupted;
    if (milliseconds < 0)
        milliseconds = 0;
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    // An absolute deadline keeps retries from lengthening the wait. From 10.7 s, 1500 ms give 11 s
    // and 1,200,000,000 ns, which carries over to 12.2 s; nanoseconds of a full second or more
    // would be rejected as invalid.
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    for (;;) {
        if (::sem_clockwait(&semaphore->semaphore, CLOCK_MONOTONIC, &deadline) == 0)
            return SemaphoreWait::Signalled;
        if (errno == ETIMEDOUT)
            return SemaphoreWait::TimedOut;
        // Other errors would recur on each retry, so they end the wait as TimedOut instead of
        // spinning.
        if (errno != EINTR)
            return SemaphoreWait::TimedOut;
        // A signal broke the wait: the deadline stays, so wait on.
    }
}

}  // namespace vemo::platform
