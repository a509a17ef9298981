#pragma once
// Numbers in the C conventions (a '.' decimal point, no grouping), whatever
// locale the process runs in.

#include <cstddef>

namespace vemo::platform {

// Reads a real number the way strtod reads it in the C locale: leading
// blanks, a sign ('+' too), decimal and hexadecimal forms, inf, infinity and
// nan. `used` (when given) receives the count of bytes read, blanks
// included, and 0 when the text does not start with a number (the value is
// then 0). `outOfRange` (when given) receives whether the value lay outside
// the range of a double, as strtod's ERANGE says; the value is then strtod's
// (an infinity, or the nearest small value). The text needs no terminator.
double ReadCReal(const char* text, std::size_t length, std::size_t* used = nullptr, bool* outOfRange = nullptr);

// Makes the calling thread's C library format and read numbers in the C
// conventions while it lives (printf's %f, %g, ... never write a comma).
class StCNumericLocale {
public:
    StCNumericLocale();
    ~StCNumericLocale();
    StCNumericLocale(const StCNumericLocale&) = delete;
    StCNumericLocale& operator=(const StCNumericLocale&) = delete;

private:
    void* fPrevious = nullptr;
};

}  // namespace vemo::platform
