#pragma once
// Displays and the pointer, in physical pixels of the virtual screen.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows.hpp"
#include "windhover/error.hpp"

namespace windhover {

// A display: the whole screen area and the part windows may use.
struct Monitor {
    std::string name;
    Position position;
    Size size;
    Position work_position;
    Size work_size;
    double scale_factor = 1;
};

class Displays {
  public:
    virtual ~Displays() = default;
    // Every display, the primary one first.
    [[nodiscard]] virtual std::vector<Monitor> monitors() const = 0;
    // The display that holds most of window `label`; nothing when there is no such window.
    [[nodiscard]] virtual std::optional<Monitor> window_monitor(std::string_view label) const = 0;
    // Where the pointer is; an error value on a desktop without one ("no pointer").
    [[nodiscard]] virtual Expected<Position> cursor_position() const = 0;
};

}  // namespace windhover
