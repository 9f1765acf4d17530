#include "platform/win32/displays.hpp"
#include "windhover/error.hpp"

#include <algorithm>
#include <vector>

#include "platform/win32/main_window.hpp"
#include "platform/win32/system/wide_text.hpp"

namespace windhover::win32 {
namespace {

struct Found {
    HMONITOR monitor;
    bool primary;
};

BOOL CALLBACK collect(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const bool primary = GetMonitorInfoW(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY);
    reinterpret_cast<std::vector<Found>*>(data)->push_back({monitor, primary});
    return TRUE;
}

Position position_of(LONG x, LONG y) {
    return {static_cast<double>(x), static_cast<double>(y)};
}

Size size_of(const RECT& rect) {
    return {static_cast<double>(rect.right - rect.left),
            static_cast<double>(rect.bottom - rect.top)};
}

}  // namespace

std::optional<Monitor> describe_monitor(HMONITOR monitor) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
    return Monitor{
        .name = narrow(info.szDevice),
        .position = position_of(info.rcMonitor.left, info.rcMonitor.top),
        .size = size_of(info.rcMonitor),
        .work_position = position_of(info.rcWork.left, info.rcWork.top),
        .work_size = size_of(info.rcWork),
        .scale_factor = scale_for_monitor(monitor),
    };
}

std::vector<Monitor> Win32Displays::monitors() const {
    std::vector<Found> found;
    EnumDisplayMonitors(nullptr, nullptr, &collect, reinterpret_cast<LPARAM>(&found));
    std::ranges::stable_partition(found, &Found::primary);
    std::vector<Monitor> all;
    for (const auto& [monitor, primary] : found)
        if (auto described = describe_monitor(monitor)) all.push_back(std::move(*described));
    return all;
}

std::optional<Monitor> Win32Displays::window_monitor(std::string_view label) const {
    const HWND window = windows_.window(label);
    if (!window) return std::nullopt;
    // A window not yet shown is where the system would put it: on the nearest display.
    return describe_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

Expected<Position> Win32Displays::cursor_position() const {
    POINT at{};
    if (!GetCursorPos(&at))
        return fail(ErrorKind::not_found,
                    "this display has no pointer: " + error_text(GetLastError()));
    return position_of(at.x, at.y);
}

}  // namespace windhover::win32
