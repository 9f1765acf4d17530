#pragma once
// Displays and the pointer as Windows reports them. The process is aware of each monitor's DPI,
// so the system speaks in physical pixels of the virtual screen already.

#include <windows.h>

#include <string_view>

#include "platform/displays.hpp"
#include "platform/win32/window_lookup.hpp"
#include "windhover/error.hpp"

namespace windhover::win32 {

// One display: its name is the system's device name ("\\.\DISPLAY1").
[[nodiscard]] std::optional<Monitor> describe_monitor(HMONITOR monitor);

class Win32Displays final : public Displays {
  public:
    explicit Win32Displays(const WindowLookup& windows) : windows_(windows) {}

    [[nodiscard]] std::vector<Monitor> monitors() const override;
    [[nodiscard]] std::optional<Monitor> window_monitor(std::string_view label) const override;
    [[nodiscard]] Expected<Position> cursor_position() const override;

  private:
    const WindowLookup& windows_;
};

}  // namespace windhover::win32
