/*
 * Reads the tracer's process ID from the process's own status text and raises a trap only when
 * there is one. The parser takes any text, apart from the file that IsDebuggerAttached reads.
 */
#include "platform/Debugger.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

namespace vemo::platform {

int TracerPidFromStatus(std::string_view statusText)
{
    constexpr std::string_view kKey = "TracerPid:";
    size_t start = 0;
    while (start < statusText.size()) {
        size_t end = statusText.find('\n', start);
        if (end == std::string_view::npos)
            end = statusText.size();
        const std::string_view line = statusText.substr(start, end - start);
        if (line.substr(0, kKey.size()) == kKey) {
            int pid = 0;
            for (const char c : line.substr(kKey.size())) {
                if (c == ' ' || c == '\t') {
                    // Blanks are skipped until a digit other than 0 has been read, such as the tab
                    // in "TracerPid:\t1234"; after that a blank ends the number.
                    if (pid != 0)
                        break;
                    continue;
                }
                if (c < '0' || c > '9')
                    break;
                // Checked before the multiplication: pid is then at most 100000000 and the next
                // value at most 1000000009, which fits an int.
                if (pid > 100000000)
                    return 0;  // no process ID is that large
                pid = pid * 10 + (c - '0');
            }
            return pid;
        }
        start = end + 1;
    }
    return 0;
}

bool IsDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    if (!status)
        return false;
    std::ostringstream text;
    text << status.rdbuf();
    return TracerPidFromStatus(text.str()) != 0;
}

void TrapIntoDebugger()
{
    if (IsDebuggerAttached())
        std::raise(SIGTRAP);
}

}  // namespace vemo::platform
