#pragma once
// The calling thread's call stack: return addresses and their descriptions.

#include <string>

namespace vemo::platform {

// Stores up to `max` return addresses of the calling thread, innermost first
// (this function's caller first); answers how many were stored.
int CaptureCallStack(void** frames, int max);

// A one-line description of a code address: the image's file name, the
// symbol (demangled when possible) and the offset from it, when the dynamic
// linker knows them; else the address alone.
std::string DescribeCodeAddress(const void* address);

// The raw (mangled) name of the symbol the dynamic linker finds for a code
// address; false when it knows none.
bool SymbolNameOfAddress(const void* address, std::string& name);

// Whether the address lies inside an image the dynamic linker loaded (the
// executable or a shared library). Reads nothing at the address.
bool IsInLoadedImage(const void* address);

}  // namespace vemo::platform
