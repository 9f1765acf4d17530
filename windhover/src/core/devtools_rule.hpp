#pragma once
// Which windows carry the web engine's developer tools: in a debug build every window, in a
// release build only a window whose configuration turns them on. The same on every platform.

#include <string_view>

#include "windhover/config.hpp"

namespace windhover {

[[nodiscard]] bool carries_devtools(const WindowConfig& window);

// The answer to a request for tools a window does not carry.
inline constexpr std::string_view devtools_not_carried =
    "this is a release build: it carries no developer tools unless the window's configuration "
    "turns them on";

}  // namespace windhover
