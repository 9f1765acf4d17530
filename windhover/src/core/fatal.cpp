#include "windhover/fatal.hpp"

#include <cstdio>

#include "platform/system.hpp"

namespace windhover {

void fatal(std::string_view text) noexcept {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    fail_fast();
}

}  // namespace windhover
