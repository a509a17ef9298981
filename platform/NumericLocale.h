#pragma once
// The C conventions for numbers (a '.' decimal point, no grouping), whatever
// locale the process runs in, for the *_l functions of the C library.

#include <locale.h>

namespace vemo::platform {

// Made once and kept for the process; null when it cannot be made.
locale_t CNumericLocale();

}  // namespace vemo::platform
