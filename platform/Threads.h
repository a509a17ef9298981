#pragma once
// Threads for the toolbox's tasks: joinable threads with a stack of a chosen
// size, thread IDs, thread names, thread-specific values, counting semaphores
// (the wake-up of a task's thread), waits on a word and the CPU times of a
// thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vemo::platform {

// The handle of a thread, as handed back by CreateThread and CurrentThread.
using ThreadHandle = unsigned long;

using ThreadRoutine = void (*)(void* argument);

// Creates a joinable thread running routine(argument) on a stack of
// stackSize bytes rounded up to whole pages. 0 on success with *outHandle
// set, else the result of the first failing system call, whose name goes to
// *outFailedCall when given.
int CreateThread(std::size_t stackSize, ThreadRoutine routine, void* argument, ThreadHandle* outHandle,
                 const char** outFailedCall = nullptr);
// Waits for a thread made by CreateThread to end.
void JoinThread(ThreadHandle thread);
// Lets a thread made by CreateThread end on its own, never joined.
void DetachThread(ThreadHandle thread);
ThreadHandle CurrentThread();
// The kernel's ID of the calling thread (gettid): positive, unique among the
// threads alive in the system.
int32_t CurrentThreadID();
// Names the calling thread with the UTF-8 text, cut to the 15 bytes the
// kernel keeps (never inside a character). The process's main thread keeps
// its name, which is the process's name.
void SetCurrentThreadName(const char* utf8Name);
// The name of the calling thread.
void GetCurrentThreadName(char* buffer, std::size_t size);

// The calling thread's stack: its size in bytes and the address just past its
// highest byte; 0 and null when the query fails.
std::size_t CurrentThreadStackSize();
void* CurrentThreadStackTop();
// The soft stack limit of the process (RLIMIT_STACK), 1 MiB when the query
// fails or there is no limit.
std::size_t StackLimit();
// Lets another thread run.
void YieldProcessor();

// A memory barrier run at once on every thread of the process (membarrier),
// for protocols whose frequent side then needs only a compiler barrier and
// whose rare side pays for both. EnableProcessBarrier registers the process,
// once, before the first ProcessBarrier; false when the system offers no such
// barrier (the protocol must then put a full fence on both sides).
bool EnableProcessBarrier();
void ProcessBarrier();

// The system and user times of the thread with the given kernel ID, in
// seconds; false when the thread is not found.
bool GetThreadCPUTimes(int32_t threadID, double* systemSeconds, double* userSeconds);
// The share of one processor the thread used over its life, 0 to 1; false
// when the thread is not found.
bool GetThreadCPUUsage(int32_t threadID, double* usage);

// Thread-specific values: one pointer per thread and key, null at first.
using ThreadKey = unsigned int;
bool CreateThreadKey(ThreadKey* outKey);
void DeleteThreadKey(ThreadKey key);
void* GetThreadValue(ThreadKey key);
void SetThreadValue(ThreadKey key, void* value);

// A counting semaphore whose waiters pass in arrival order.
struct Semaphore;
enum class SemaphoreWait { Signalled, TimedOut, Interrupted };
// Null with *outError set to the system's error when it cannot be made.
Semaphore* CreateSemaphore(int* outError);
void DestroySemaphore(Semaphore* semaphore);
void SignalSemaphore(Semaphore* semaphore);
// Waits for a signal; Interrupted when a signal handler broke the wait, which
// callers repeat.
SemaphoreWait WaitSemaphore(Semaphore* semaphore);
// Waits at most that long (measured on the monotonic clock).
SemaphoreWait WaitSemaphore(Semaphore* semaphore, int milliseconds);
// Test seam: the next `count` waits of any semaphore return Interrupted at
// once, as a wait broken by a signal does.
void InterruptSemaphoreWaitsForTests(int count);

// Waits on a 32-bit word shared by the threads of the process (a private
// futex): the caller sleeps only while the word still holds `expected`, so a
// change made and announced before the caller got to sleep is never missed.
// The wait may also end early, spuriously or by a signal: callers look at the
// word again.
void WaitOnWord(const std::atomic<int32_t>* word, int32_t expected);
// Wakes up to `count` threads waiting on the word.
void WakeWord(const std::atomic<int32_t>* word, int32_t count);

}  // namespace vemo::platform
