#pragma once
// Reading an icon group of a module back as RGBA pixels, as the window's default icon needs it.

#include <windows.h>

#include <optional>

#include "core/icon_pixels.hpp"
#include "windhover/icon.hpp"

namespace windhover::win32 {

// The application icon's group among the executable's resources.
inline constexpr int application_icon_id = 32512;

// Loads group `id` of `module` at exactly `size` (the system picks and scales the nearest
// image), reads its colour bitmap as BGRA, takes the alpha from the mask when the image has
// none, and turns it into RGBA. Nothing on any failure, silently; every handle obtained on the
// way is released.
[[nodiscard]] std::optional<Icon> load_icon_resource(HMODULE module, int id, IconSize size);

// The system's large-icon size (SM_CXICON, SM_CYICON; 32 where a metric reads below 1).
[[nodiscard]] IconSize large_icon_size();

}  // namespace windhover::win32
