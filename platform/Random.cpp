#include "platform/Random.h"

#include <errno.h>
#include <sys/random.h>

#include <cstdlib>

namespace vemo::platform {

void StrongRandomBytes(void* buffer, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        // Blocks only until the kernel's pool is first initialised.
        const ssize_t got = ::getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // No source left: never hand back predictable zeros silently.
            std::abort();
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
}

std::uint32_t SeededRandom()
{
    return static_cast<std::uint32_t>(::random());
}

}  // namespace vemo::platform
