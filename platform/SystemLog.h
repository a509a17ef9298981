#pragma once
// The system log, for what a program reports with nobody to tell.

#include <string_view>

namespace vemo::platform {

// Writes one message to the system log at error level.
void WriteSystemLogError(std::string_view message);

}  // namespace vemo::platform
