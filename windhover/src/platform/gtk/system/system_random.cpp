#include "platform/system.hpp"
#include "windhover/error.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace windhover {

Expected<void> system_random_bytes(std::span<unsigned char> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return platform_error(std::string("no random source: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace windhover
