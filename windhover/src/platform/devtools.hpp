#pragma once
// The web engine's developer tools for a window's web view.

#include <expected>
#include <string>
#include <string_view>

#include "windhover/error.hpp"

namespace windhover {

class DevTools {
  public:
    virtual ~DevTools() = default;
    // Opens the inspector of window `label`'s web view, or closes it; true when now open.
    [[nodiscard]] virtual Expected<bool> toggle_devtools(std::string_view label) = 0;
};

}  // namespace windhover
