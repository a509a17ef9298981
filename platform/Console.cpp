/*
 * Answers what the process's standard streams are by asking the system directly. A forced terminal
 * answer is shared by the whole process and is looked at before the system is asked.
 */
#include "platform/Console.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>

namespace vemo::platform {

namespace {

// -1 asks the system; 0 and 1 are the answer a test set.
std::atomic<int> sTerminalForTests{-1};

}  // namespace

bool StandardOutputIsTerminal()
{
    const int forced = sTerminalForTests.load(std::memory_order_relaxed);
    if (forced >= 0)
        return forced == 1;
    return ::isatty(STDOUT_FILENO) == 1;
}

bool ReadStandardInput(std::string& bytes)
{
    bytes.clear();
    char block[1024];
    for (;;) {
        // A count of 0 is the end of the input. A read broken off by a signal (EINTR) is tried
        // again; other errors end the loop.
        const ssize_t count = ::read(STDIN_FILENO, block, sizeof block);
        if (count > 0) {
            bytes.append(block, static_cast<size_t>(count));
        } else if (count == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

void SetStandardOutputIsTerminalForTests(std::optional<bool> terminal)
{
    sTerminalForTests.store(terminal.has_value() ? (*terminal ? 1 : 0) : -1, std::memory_order_relaxed);
}

}  // namespace vemo::platform
