#pragma once
// The default window icon, decoded by the platform. Every failure leaves the application
// without that icon, silently: a missing icon never stops a launch.

#include <cstdint>
#include <optional>
#include <span>

#include "windhover/icon.hpp"

namespace windhover {

// On Linux `png` is the application icon's image file; on Windows the icon comes from the
// executable's own icon resource and `png` is not used.
[[nodiscard]] std::optional<Icon> load_default_icon(std::span<const std::uint8_t> png);

}  // namespace windhover
