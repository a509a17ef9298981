/*
 * Captures return addresses with backtrace and describes them with dladdr. The lookups go by the
 * dynamic linker's tables, so a function missing from the dynamic symbols has no name here, or
 * gets that of a symbol before it.
 */
#include "platform/CallStack.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstring>

#include "platform/Symbols.h"

namespace vemo::platform {

int CaptureCallStack(void** frames, int max)
{
    if (frames == nullptr || max <= 0)
        return 0;
    // One more slot for this function's own frame, which is dropped.
    constexpr int kLimit = 128;
    void* captured[kLimit + 1];
    // With max 10, up to 11 addresses are asked for and the 10 after the first are stored. A max
    // above 128 still stores at most 128.
    const int wanted = max < kLimit ? max + 1 : kLimit + 1;
    const int count = ::backtrace(captured, wanted);
    if (count <= 1)
        return 0;
    std::memcpy(frames, captured + 1, static_cast<size_t>(count - 1) * sizeof(void*));
    return count - 1;
}

// Builds "image address symbol + offset", leaving out the parts dladdr does not know. A symbol at
// 0x1000 and an address of 0x1012 end in " + 18".
std::string DescribeCodeAddress(const void* address)
{
    char text[64];
    std::snprintf(text, sizeof text, "%p", address);
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0)
        return text;
    std::string description;
    if (info.dli_fname != nullptr) {
        const char* slash = std::strrchr(info.dli_fname, '/');
        description = slash != nullptr ? slash + 1 : info.dli_fname;
        description += ' ';
    }
    description += text;
    if (info.dli_sname != nullptr) {
        std::string name;
        // A name that does not demangle, such as a plain C function's, is shown as it stands.
        if (!DemangleSymbol(info.dli_sname, name))
            name = info.dli_sname;
        char offset[32];
        std::snprintf(offset, sizeof offset, " + %td",
                      static_cast<const char*>(address) - static_cast<const char*>(info.dli_saddr));
        description += ' ';
        description += name;
        description += offset;
    }
    return description;
}

bool SymbolNameOfAddress(const void* address, std::string& name)
{
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_sname == nullptr)
        return false;
    name = info.dli_sname;
    return true;
}

bool IsInLoadedImage(const void* address)
{
    Dl_info info{};
    return address != nullptr && ::dladdr(address, &info) != 0 && info.dli_fbase != nullptr;
}

}  // namespace vemo::platform
