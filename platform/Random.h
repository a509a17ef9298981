#pragma once
// Random numbers: the system's strong generator and the process's seeded one.

#include <cstddef>
#include <cstdint>

namespace vemo::platform {

// Fills the buffer with bytes of the system's strong random generator.
void StrongRandomBytes(void* buffer, std::size_t size);
// The next value of the process's seeded generator (random), 0 to 2^31 - 1.
std::uint32_t SeededRandom();

}  // namespace vemo::platform
