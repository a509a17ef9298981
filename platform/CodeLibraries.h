#pragma once
// Code loaded at run time: shared libraries opened with their symbols made
// global, and functions found in them by name.

#include <string>

namespace vemo::platform {

// Opens a shared library, resolving its symbols at once and making them
// available to libraries opened later. Null on failure, with the loader's
// reason in `reason`.
void* OpenCodeLibrary(const std::string& path, std::string& reason);
// Closes a library opened above (null is ignored).
void CloseCodeLibrary(void* handle);
// The address of a function or variable of the library; null when it has
// none of that name.
void* FindCodeSymbol(void* handle, const std::string& name);

}  // namespace vemo::platform
