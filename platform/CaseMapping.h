#pragma once
// Full Unicode case mapping of UTF-16 text, without the rules of any
// language: one unit may map to several (ß upper-cases to SS), a final Greek
// sigma lower-cases to ς, and I lower-cases to i whatever the language.

#include <cstdint>

namespace vemo::platform {

// Maps the text into the destination, writing at most capacity units, and
// answers the mapped length, which may exceed the capacity (map again into a
// buffer that long). -1 when the text cannot be mapped.
int32_t MapCase(const char16_t* text, int32_t length, char16_t* destination, int32_t capacity, bool upper);

}  // namespace vemo::platform
