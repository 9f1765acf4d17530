// Displays and the pointer as the Windows platform reports them, under wine on the test display:
// every monitor with the primary first, work areas inside their monitors, a window's monitor,
// and the pointer where it was put.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/win32/displays.hpp"
#include "platform/win32/main_window.hpp"

namespace {

using windhover::Monitor;
using windhover::win32::Win32Displays;

class Labels final : public windhover::win32::WindowLookup {
  public:
    HWND window(std::string_view label) const override {
        const auto it = windows.find(std::string(label));
        return it == windows.end() ? nullptr : it->second;
    }
    std::map<std::string, HWND> windows;
};

bool contains(const Monitor& monitor, double x, double y) {
    return x >= monitor.position.x && y >= monitor.position.y &&
           x < monitor.position.x + monitor.size.width &&
           y < monitor.position.y + monitor.size.height;
}

class Displays : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { windhover::win32::become_dpi_aware(); }
    Labels labels;
    Win32Displays displays{labels};
};

TEST_F(Displays, EveryMonitorThePrimaryFirst) {
    const auto monitors = displays.monitors();
    ASSERT_FALSE(monitors.empty());
    // The primary display is the one at the origin of the virtual screen, as wide as the
    // system's metrics say the screen is.
    const Monitor& primary = monitors.front();
    EXPECT_EQ(primary.position.x, 0);
    EXPECT_EQ(primary.position.y, 0);
    EXPECT_EQ(primary.size.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(primary.size.height, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(static_cast<int>(monitors.size()), GetSystemMetrics(SM_CMONITORS));
    for (const auto& monitor : monitors) {
        SCOPED_TRACE(monitor.name);
        EXPECT_TRUE(monitor.name.starts_with("\\\\.\\")) << "a device name";
        EXPECT_GT(monitor.size.width, 0);
        EXPECT_GT(monitor.size.height, 0);
        EXPECT_GT(monitor.scale_factor, 0);
        EXPECT_GE(monitor.work_position.x, monitor.position.x);
        EXPECT_GE(monitor.work_position.y, monitor.position.y);
        EXPECT_GT(monitor.work_size.width, 0);
        EXPECT_GT(monitor.work_size.height, 0);
        EXPECT_LE(monitor.work_position.x + monitor.work_size.width,
                  monitor.position.x + monitor.size.width);
        EXPECT_LE(monitor.work_position.y + monitor.work_size.height,
                  monitor.position.y + monitor.size.height);
    }
}

TEST_F(Displays, TheMonitorOfAWindow) {
    EXPECT_FALSE(displays.window_monitor("main"));  // no such window yet
    const auto window = windhover::win32::create_main_window(
        {.label = "main", .title = "Displays", .width = 300, .height = 200, .x = 40, .y = 30},
        nullptr, {});
    ASSERT_TRUE(window) << window.error();
    labels.windows["main"] = *window;
    const auto monitor = displays.window_monitor("main");
    ASSERT_TRUE(monitor);
    RECT outer{};
    GetWindowRect(*window, &outer);
    EXPECT_TRUE(
        contains(*monitor, (outer.left + outer.right) / 2.0, (outer.top + outer.bottom) / 2.0))
        << monitor->name;
    const auto all = displays.monitors();
    EXPECT_TRUE(
        std::ranges::any_of(all, [&](const Monitor& m) { return m.name == monitor->name; }));
    DestroyWindow(*window);
}

TEST_F(Displays, ThePointerWhereItWasPut) {
    for (const POINT at : {POINT{123, 234}, POINT{321, 111}}) {
        ASSERT_TRUE(SetCursorPos(at.x, at.y));
        // The move reaches the display server and comes back: wait for it, not for a time.
        windhover::Expected<windhover::Position> where;
        for (int tries = 0; tries < 1000; ++tries) {
            where = displays.cursor_position();
            if (where && where->x == at.x && where->y == at.y) break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        ASSERT_TRUE(where) << where.error();
        EXPECT_EQ(where->x, at.x);
        EXPECT_EQ(where->y, at.y);
    }
}

}  // namespace
