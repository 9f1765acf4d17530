// The main window from the application's own configuration, under wine on the test display:
// inner size in logical pixels at the monitor's scale, centred on the work area, the caption,
// and the minimum size the window reports while the user drags.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>

#include "context.hpp"
#include "platform/win32/main_window.hpp"
#include "platform/win32/system/wide_text.hpp"

namespace {

using windhover::win32::create_main_window;

TEST(MainWindow, FromTheConfiguration) {
    windhover::win32::become_dpi_aware();
    const auto context = kestrava::build_context();
    ASSERT_TRUE(context.has_value()) << context.error();
    ASSERT_EQ(context->config.app.windows.size(), 1u);
    const auto& config = context->config.app.windows.front();

    bool destroyed = false;
    const auto window =
        create_main_window(config, nullptr, {.destroyed = [&](HWND) { destroyed = true; }});
    ASSERT_TRUE(window.has_value()) << window.error();

    const HMONITOR monitor = MonitorFromWindow(*window, MONITOR_DEFAULTTOPRIMARY);
    const double scale = windhover::win32::scale_for_monitor(monitor);
    RECT inner{};
    GetClientRect(*window, &inner);
    EXPECT_EQ(inner.right, std::lround(1360 * scale));
    EXPECT_EQ(inner.bottom, std::lround(900 * scale));

    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    RECT outer{};
    GetWindowRect(*window, &outer);
    EXPECT_NEAR((outer.left + outer.right) / 2.0, (info.rcWork.left + info.rcWork.right) / 2.0, 1);
    EXPECT_NEAR((outer.top + outer.bottom) / 2.0, (info.rcWork.top + info.rcWork.bottom) / 2.0, 1);

    wchar_t title[256]{};
    GetWindowTextW(*window, title, 256);
    EXPECT_EQ(windhover::win32::narrow(title), config.title);  // the em dash included

    // What the system asks while the user drags a border: never below 1024 x 720 inside,
    // and no upper limit of ours.
    MINMAXINFO limits{};
    limits.ptMaxTrackSize = {100000, 100000};
    SendMessageW(*window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT smallest{0, 0, std::lround(1024 * scale), std::lround(720 * scale)};
    AdjustWindowRectEx(&smallest, static_cast<DWORD>(GetWindowLongPtrW(*window, GWL_STYLE)), FALSE,
                       0);
    EXPECT_EQ(limits.ptMinTrackSize.x, smallest.right - smallest.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, smallest.bottom - smallest.top);
    EXPECT_EQ(limits.ptMaxTrackSize.x, 100000);

    DestroyWindow(*window);
    EXPECT_TRUE(destroyed);
}

}  // namespace
