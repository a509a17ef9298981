#pragma once
// Writing a whole buffer to a blocking descriptor: the one loop over short
// writes and interrupted calls that platform/'s file code shares.

#include <cstddef>

namespace vemo::platform {

// Writes all `size` bytes at `data` to `fd`, going on after a short write
// or EINTR. Answers 0, or the errno value of the write that failed (what
// came before it stays written).
int WriteAll(int fd, const void* data, std::size_t size);

}  // namespace vemo::platform
