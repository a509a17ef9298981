/*
 * Turns asynchronous termination signals into ordinary calls on a thread. OnTerminationSignal puts
 * each signal's number into sPipe as one byte; SignalThread blocks on the other end and passes the
 * byte to whatever sHandler holds at that moment. InstallTerminationSignalHandlers keeps the order
 * this needs: pipe and thread first, then the handler, and the signal dispositions last.
 */
#include "platform/Signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <atomic>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace vemo::platform {

const int kSignalTerminate = SIGTERM;
const int kSignalInterrupt = SIGINT;
const int kSignalQuit = SIGQUIT;

namespace {

// Read end at 0, write end at 1, -1 while there is no pipe. It is filled before the thread and the
// dispositions exist, so both can read it without a lock.
int sPipe[2] = {-1, -1};
std::atomic<TerminationSignalHandler> sHandler{nullptr};

// In signal context: only write(2), which is async-signal-safe, with errno
// kept for the interrupted code.
extern "C" void OnTerminationSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (sPipe[1] >= 0)
        (void)::write(sPipe[1], &byte, 1);
    errno = saved;
}

void* SignalThread(void*)
{
    ::pthread_setname_np(::pthread_self(), "signals");
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = ::read(sPipe[0], &byte, 1);
        if (got == 1) {
            // Loaded anew for each byte, so a replaced handler takes effect from the next signal
            // read.
            if (TerminationSignalHandler handler = sHandler.load(std::memory_order_acquire))
                handler(byte);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return nullptr;
        }
    }
}

bool StartSignalThread()
{
    if (::pipe2(sPipe, O_CLOEXEC) != 0)
        return false;
    // A full pipe drops a signal rather than blocking the handler.
    ::fcntl(sPipe[1], F_SETFL, ::fcntl(sPipe[1], F_GETFL) | O_NONBLOCK);
    // The thread takes no signal itself, so the handler never runs on it.
    sigset_t all, previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    // A new thread inherits its creator's signal mask, which is why everything is blocked around
    // pthread_create and the caller's mask is put back whether or not it succeeded.
    pthread_t thread;
    const bool started = ::pthread_create(&thread, nullptr, &SignalThread, nullptr) == 0;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) {
        ::close(sPipe[0]);
        ::close(sPipe[1]);
        sPipe[0] = sPipe[1] = -1;
        return false;
    }
    ::pthread_detach(thread);
    return true;
}

bool Install(int signalNumber, int blocked1, int blocked2, int flags)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &OnTerminationSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaddset(&action.sa_mask, blocked1);
    ::sigaddset(&action.sa_mask, blocked2);
    action.sa_flags = flags;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

}  // namespace

bool InstallTerminationSignalHandlers(TerminationSignalHandler handler)
{
    static std::once_flag once;
    static bool threadRuns = false;
    // Runs once even if it fails: a failed start is not tried again, and later calls return false
    // too.
    std::call_once(once, [] { threadRuns = StartSignalThread(); });
    if (!threadRuns)
        return false;
    // Stored before the dispositions are set, so the first signal already finds its handler. If a
    // later Install fails, the dispositions set before it stay in place.
    sHandler.store(handler, std::memory_order_release);
    return Install(SIGTERM, SIGINT, SIGQUIT, SA_RESTART) && Install(SIGINT, SIGQUIT, SIGTERM, SA_RESTART) &&
           Install(SIGQUIT, SIGINT, SIGTERM, SA_RESTART | SA_RESETHAND);
}

void WriteToStandardOutput(const char* text)
{
    if (::fcntl(STDOUT_FILENO, F_GETFD) == -1)
        return;  // closed by the program
    std::fputs(text, stdout);
    std::fflush(stdout);
}

int CurrentProcessID()
{
    return static_cast<int>(::getpid());
}

bool IsProcessAlive(int pid)
{
    // A failure such as EPERM still proves that the process exists; errno is read only after kill
    // has failed.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace vemo::platform
