#pragma once
// Names of compiled symbols.

#include <string>

namespace vemo::platform {

// The demangled form of a compiled symbol name; false (and `out` unchanged)
// when the name cannot be demangled.
bool DemangleSymbol(const char* symbol, std::string& out);

}  // namespace vemo::platform
