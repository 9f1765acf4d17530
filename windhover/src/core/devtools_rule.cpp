#include "core/devtools_rule.hpp"

namespace windhover {
namespace {

#ifdef NDEBUG
constexpr bool debug_build = false;
#else
constexpr bool debug_build = true;
#endif

}  // namespace

bool carries_devtools(const WindowConfig& window) {
    return debug_build || window.devtools.value_or(false);
}

}  // namespace windhover
