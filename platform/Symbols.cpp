/*
 * Wraps the C++ ABI's demangler: its result is a malloc'ed buffer, copied into the caller's string
 * and freed here, so callers own nothing.
 */
#include "platform/Symbols.h"

#include <cxxabi.h>

#include <cstdlib>

namespace vemo::platform {

bool DemangleSymbol(const char* symbol, std::string& out)
{
    if (symbol == nullptr)
        return false;
    int status = 0;
    char* demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    if (demangled == nullptr || status != 0) {
        std::free(demangled);
        return false;
    }
    out = demangled;
    std::free(demangled);
    return true;
}

}  // namespace vemo::platform
