#include "platform/system.hpp"

#include <cstdlib>

namespace windhover {

void fail_fast() noexcept {
    std::abort();
}

}  // namespace windhover
