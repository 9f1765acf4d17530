#pragma once
// A top-level window from its configuration: the inner size in logical pixels scaled by the
// monitor's DPI, the minimum size enforced while the user drags, centred on the work area.

#include <windows.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "windhover/config.hpp"

namespace windhover::win32 {

// The monitor's scale: its DPI over 96, 1 where the system cannot tell.
[[nodiscard]] double scale_for_monitor(HMONITOR monitor);

// The outer rectangle a window needs for an inner size of `width` x `height` physical pixels,
// centred on `work_area`, for `style` at `dpi`.
[[nodiscard]] RECT outer_rect_centred(double width, double height, const RECT& work_area,
                                      DWORD style, UINT dpi);

struct WindowCallbacks {
    std::function<void(HWND)> destroyed{};        // after the window is gone
    std::function<void(HWND)> resized{};          // its client area changed
    std::function<void(HWND, bool)> focused{};    // it gained (true) or lost the focus
    std::function<void(HWND)> close_requested{};  // the user asked to close it; it closes
    std::function<void(HWND)> moved{};            // its place on the screen changed
    std::function<void(HWND, bool)> minimized{};  // minimised (true) or shown again
    // Activated or given the keyboard focus, and none of its child windows has it.
    std::function<void(HWND)> focus_arrived{};
    std::function<void(HWND)> destroying{};            // about to go, its child windows still there
    std::function<void(HWND, Theme)> theme_changed{};  // the system's light or dark setting
};

// The system's light or dark setting for apps; nothing where the system has none (before
// Windows 10).
[[nodiscard]] std::optional<Theme> system_theme();

// Creates the window (hidden when the configuration says so), with `icon` as its icon when
// given. The window keeps a copy of the size limits and applies them at the current DPI.
[[nodiscard]] std::expected<HWND, std::string> create_main_window(const WindowConfig& config,
                                                                  HICON icon,
                                                                  WindowCallbacks callbacks);

// Makes the process aware of each monitor's DPI, so sizes can be scaled rather than blurred;
// a no-op on systems that predate it.
void become_dpi_aware();

}  // namespace windhover::win32
